#pragma once
// DOS wildcard patterns on member names: "*" and "?", split at the last "." into name and
// extension as DOS does ("*.*" matches everything, "*" alone no extension), any case. A
// wildcard pattern without a path is matched against the last part of the member's path; a
// plain name names one member, at the top of the archive (so "file_id.diz" is the
// archive's own description, never a DOCS/FILE_ID.DIZ that would land in a user's C:\DOCS).
#include <string_view>

namespace zipnav::tools {

bool MatchesPattern(std::string_view member_name, std::string_view pattern);

}  // namespace zipnav::tools
