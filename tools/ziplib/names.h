#pragma once
// Member names: stored bytes (CP437, or UTF-8 with the flag), host names, and the check that
// a name stays inside an extraction target.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/result.h"

namespace zipnav::ziplib {

struct StoredName {
  std::string bytes;  // as in the archive
  bool utf8 = false;  // general purpose flag bit 11
};

// The host (UTF-8) form of a stored name.
std::string HostName(const StoredName& name);
// How a host name is stored: CP437 without the flag when every character has a CP437 code
// outside the control range, so names keep their bytes through a repack; UTF-8 with the flag
// otherwise (a name never holds a control byte).
StoredName StoreName(std::string_view host_name);
// The name as a report shows it, in CP437 ('?' for what CP437 cannot show).
std::string ReportName(std::string_view host_name);

// The relative host path a member name extracts to, or the reason it is refused, by the
// rule every extracting tool shares (members::MemberParts).
dos::Result<std::filesystem::path> SafeMemberPath(std::string_view host_name);

}  // namespace zipnav::ziplib
