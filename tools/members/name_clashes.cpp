#include "tools/members/name_clashes.h"

#include "platform/dos/names.h"
#include "tools/members/member_name.h"

namespace zipnav::members {

std::optional<size_t> NameClashes::Add(std::string_view host_name, bool directory) {
  const size_t member = count_++;
  const dos::Result<std::vector<std::string>> parts = MemberParts(host_name);
  if (!parts) return std::nullopt;
  std::string key;
  for (size_t i = 0; i < parts->size(); ++i) {
    key += (i ? "/" : "") + dos::Upper((*parts)[i]);
    const bool folder = directory || i + 1 < parts->size();
    const auto [it, added] = seen_.emplace(key, Seen{member, folder});
    if (!added && !(it->second.folder && folder)) return it->second.member;
  }
  return std::nullopt;
}

}  // namespace zipnav::members
