#include "ziplib/names.h"

#include <algorithm>

#include "platform/dos/cp437.h"
#include "tools/members/member_name.h"

namespace zipnav::ziplib {

std::string HostName(const StoredName& name) {
  return name.utf8 ? name.bytes : Cp437ToUtf8(name.bytes);
}

StoredName StoreName(std::string_view host_name) {
  // A glyph of the control range (the CP437 codes below 32 and 127) is stored in UTF-8, as
  // every other reader takes those bytes for controls.
  auto cp437 = Utf8ToCp437(host_name);
  auto control = [](unsigned char c) { return c < 0x20 || c == 0x7F; };
  if (cp437 && std::none_of(cp437->begin(), cp437->end(), control)) return {*cp437, false};
  return {std::string(host_name), true};
}

std::string ReportName(std::string_view host_name) {
  if (auto cp437 = Utf8ToCp437(host_name)) return *cp437;
  std::string out;
  for (unsigned char ch : host_name) {
    if (ch < 0x80) out += static_cast<char>(ch);
    else if ((ch & 0xC0) != 0x80) out += '?';  // one mark per UTF-8 sequence
  }
  return out;
}

dos::Result<std::filesystem::path> SafeMemberPath(std::string_view host_name) {
  const dos::Result<std::vector<std::string>> parts = members::MemberParts(host_name);
  if (!parts) return parts.failure();
  std::filesystem::path out;
  for (const std::string& part : *parts) out /= part;
  return out;
}

}  // namespace zipnav::ziplib
