#pragma once
// DOS wildcard patterns on member names: "*" and "?", split at the last "." into name and
// extension as DOS does ("*.*" matches everything, "*" alone no extension), any case. A
// pattern without a path is matched against the last part of the member's path.
#include <string_view>

namespace zipnav::ziplib {

bool MatchesPattern(std::string_view member_name, std::string_view pattern);

}  // namespace zipnav::ziplib
