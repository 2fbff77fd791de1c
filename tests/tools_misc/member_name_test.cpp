#include "tools/lha/member_name.h"

#include <gtest/gtest.h>

namespace zipnav::lha {
namespace {

using Parts = std::vector<std::string>;

TEST(MemberName, SplitsStoredNamesIntoHostParts) {
  struct Case {
    std::string raw;
    bool utf8;
    Parts expected;
  };
  const Case cases[] = {
      {"README.TXT", false, {"README.TXT"}},
      {"sub/dir/NOTE.TXT", false, {"sub", "dir", "NOTE.TXT"}},
      {"SUB\\NOTE.TXT", false, {"SUB", "NOTE.TXT"}},
      {"./a//b/", false, {"a", "b"}},
      {"\x82t\x82.TXT", false, {"\u00e9t\u00e9.TXT"}},          // CP437 é
      {"\xc3\xa9t\xc3\xa9.txt", true, {"\u00e9t\u00e9.txt"}},   // UTF-8 from a Unix archiver
      {"\xc3\xa9.txt", false, {"\u251c\u2310.txt"}},             // the same bytes as CP437
      {"\xff.txt", true, {"\u00a0.txt"}},                        // not UTF-8: CP437 after all
      {"..x/x..", false, {"..x", "x.."}},
  };
  for (const Case& c : cases) {
    auto parts = HostParts(c.raw, c.utf8);
    ASSERT_TRUE(std::holds_alternative<Parts>(parts)) << c.raw;
    EXPECT_EQ(std::get<Parts>(parts), c.expected) << c.raw;
  }
}

TEST(MemberName, RefusesNamesThatLeaveTheTarget) {
  for (const char* raw : {"../EVIL", "a/../../EVIL", "..\\EVIL", "a\\..", "..", "/etc/passwd",
                          "\\EVIL", "C:\\EVIL", "C:EVIL", "a/C:/b", "", "/", "./"}) {
    EXPECT_TRUE(std::holds_alternative<std::string>(HostParts(raw, false))) << raw;
    EXPECT_TRUE(std::holds_alternative<std::string>(HostParts(raw, true))) << raw;
  }
}

TEST(MemberName, ChecksUtf8) {
  EXPECT_TRUE(IsValidUtf8("plain"));
  EXPECT_TRUE(IsValidUtf8("\xe2\x94\x80"));
  EXPECT_FALSE(IsValidUtf8("\xe2\x94"));   // cut short
  EXPECT_FALSE(IsValidUtf8("\xc0\xaf"));   // overlong "/"
  EXPECT_FALSE(IsValidUtf8("\x80"));
}

}  // namespace
}  // namespace zipnav::lha
