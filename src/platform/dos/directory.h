#pragma once
// Reading host directories under their DOS names.
#include <dirent.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/names.h"

namespace zipnav::dos {

// Every name of a host directory ("." and ".." left out) with its DOS name, sorted by host
// name; nullopt when the directory cannot be read.
std::optional<std::vector<NamedEntry>> ReadDirectoryNames(const std::filesystem::path& dir);
// The same from an open directory stream, read to its end (the caller closes it). A read
// error ends the listing early; *whole, when given, says whether it got to the end.
std::vector<NamedEntry> ReadDirectoryNames(DIR* handle, bool* whole = nullptr);

// The host name in dir that answers to a DOS name (upper case, 8.3); nullopt when none.
std::optional<std::string> FindHostName(const std::filesystem::path& dir, std::string_view dos_name);

// The DOS name of a host entry of dir; nullopt when it has none.
std::optional<std::string> FindDosName(const std::filesystem::path& dir, std::string_view host_name);

}  // namespace zipnav::dos
