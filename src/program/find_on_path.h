#pragma once
// Locating the program's data files and tools: the current directory first, then each
// entry of the DOS PATH in order.
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"

namespace zipnav {

// The full upper-case DOS path of name, or nullopt when it is found nowhere as a plain
// file (a directory or volume label of that name does not count). Searches for several
// names may share one snapshot, so each directory is read once for all of them.
std::optional<std::string> FindOnPath(const dos::Machine& dos, std::string_view name,
                                      dos::Snapshot& snapshot);
std::optional<std::string> FindOnPath(const dos::Machine& dos, std::string_view name);

}  // namespace zipnav
