#pragma once
// F4: ZIP archives re-packed at maximum compression through c:\zipnav.tmp, the one under the
// cursor with a step popup that waits, or every marked one with a progress line on row 1.
#include <string>
#include <string_view>
#include <vector>

#include "program/context.h"

namespace zipnav {

void MaximizeArchive(Context& context);
void MaximizeMarked(Context& context);
// One archive of a marked run: index is its panel entry, work_path its full path.
void MaximizeOne(Context& context, int index, const std::string& work_path);

// The member names a PKUNZIP test report names ("  OK     NAME" and the like).
std::vector<std::string> TestedMembers(const std::vector<std::string>& report);

// A member as a PKUNZIP listing (-v) gives it: the stored name, CRC-32 and size as written.
struct ListedMember {
  std::string name, crc, size;
  bool operator==(const ListedMember&) const = default;
};
std::vector<ListedMember> ListedMembers(const std::vector<std::string>& listing);
// True when two members, or two spellings of one folder, differ only in letter case:
// extracted into a DOS directory they become one.
bool HasCaseTwins(const std::vector<ListedMember>& members);

}  // namespace zipnav
