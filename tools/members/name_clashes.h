#pragma once
// Members that extraction on DOS puts in one place: two files, or a file and a folder, whose
// host parts are equal but for ASCII case (DOS keeps one name in any case). Two spellings of
// one folder lose nothing and are no clash.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zipnav::members {

class NameClashes {
 public:
  // Takes the next member (its host name, as MemberParts reads it); returns the number of an
  // earlier member it clashes with. A name MemberParts refuses is passed over.
  std::optional<size_t> Add(std::string_view host_name, bool directory);

 private:
  struct Seen {
    size_t member;
    bool folder;
  };
  std::map<std::string, Seen> seen_;  // by the parts joined, in capitals
  size_t count_ = 0;
};

}  // namespace zipnav::members
