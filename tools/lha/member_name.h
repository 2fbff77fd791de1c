#pragma once
// Turning a stored member name into host path parts that stay inside the target: absolute
// names, drive letters and ".." are refused, never repaired.
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zipnav::lha {

// The host parts of a stored name (directories, then the file), or why it is refused.
// raw is the stored path and name joined, with "/" or "\" between parts, in the archive's
// bytes; utf8_names says the maker stored UTF-8 (a Unix archiver), otherwise names are
// CP437 and go through its table.
std::variant<std::vector<std::string>, std::string> HostParts(std::string_view raw,
                                                              bool utf8_names);

bool IsValidUtf8(std::string_view text);

}  // namespace zipnav::lha
