#include "platform/dos/directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

namespace zipnav::dos {

std::optional<std::vector<NamedEntry>> ReadDirectoryNames(const std::filesystem::path& dir) {
  DIR* handle = opendir(dir.c_str());
  if (!handle) return std::nullopt;
  std::vector<NamedEntry> entries = ReadDirectoryNames(handle);
  closedir(handle);
  return entries;
}

std::vector<NamedEntry> ReadDirectoryNames(DIR* handle, bool* whole) {
  std::vector<std::string> names;
  for (;;) {
    errno = 0;  // readdir tells its end from an error only through errno
    const dirent* entry = readdir(handle);
    if (!entry) break;
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  if (whole) *whole = errno == 0;
  return NameDirectory(std::move(names));
}

std::optional<std::string> FindHostName(const std::filesystem::path& dir, std::string_view dos_name) {
  // A host entry spelt exactly as the DOS name always answers to it: no listing needed.
  std::string own = HostNameOf(dos_name);
  struct stat st;
  if (OwnDosName(own) && lstat((dir / own).c_str(), &st) == 0) return own;
  auto entries = ReadDirectoryNames(dir);
  if (!entries) return std::nullopt;
  for (auto& entry : *entries)
    if (entry.dos == dos_name) return std::move(entry.host);
  return std::nullopt;
}

std::optional<std::string> FindDosName(const std::filesystem::path& dir, std::string_view host_name) {
  if (auto own = OwnDosName(host_name)) return own;
  auto entries = ReadDirectoryNames(dir);
  if (!entries) return std::nullopt;
  for (auto& entry : *entries)
    if (entry.host == host_name) {
      if (entry.dos.empty()) return std::nullopt;
      return std::move(entry.dos);
    }
  return std::nullopt;
}

}  // namespace zipnav::dos
