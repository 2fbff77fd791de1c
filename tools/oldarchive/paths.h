// The archive and target operands of the arj and arc command lines, resolved through the
// DOS machine, and the free-space check before extracting.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "oldarchive/archive.h"
#include "platform/dos/dos.h"

namespace zipnav::oldarchive {

// The directory a DOS name names (a final backslash allowed).
std::optional<std::filesystem::path> FindTarget(const dos::Machine& dos, std::string name);
// The root for extraction, or nullopt after printing why not: the declared sizes of the
// members (read through `sizes`, a second reader of the same archive) must fit.
std::optional<members::SafeTree> OpenTarget(const std::filesystem::path& target, Archive& sizes);

}  // namespace zipnav::oldarchive
