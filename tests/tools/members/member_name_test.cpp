#include "tools/members/member_name.h"

#include <gtest/gtest.h>

namespace zipnav::members {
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
      // A ":" past the drive position is a character, kept as pkunzip keeps it.
      {"man/Locale::gettext.3pm.gz", true, {"man", "Locale::gettext.3pm.gz"}},
      {"Locale::gettext.3pm.gz", true, {"Locale::gettext.3pm.gz"}},
      {"a/C:/b", false, {"a", "C:", "b"}},
      // Control characters become the glyphs the program shows, in either encoding.
      {"\x1b[2J\x07.TXT", true, {"\u2190[2J\u2022.TXT"}},
      {"\x1b]0;T\x07", false, {"\u2190]0;T\u2022"}},
      {"a\x7f\xc2\x9b" "6n", true, {"a\u2302?6n"}},
  };
  for (const Case& c : cases) {
    auto parts = HostParts(c.raw, c.utf8);
    ASSERT_TRUE(parts) << c.raw;
    EXPECT_EQ(*parts, c.expected) << c.raw;
  }
}

TEST(MemberName, RefusesNamesThatLeaveTheTarget) {
  for (const char* raw : {"../EVIL", "a/../../EVIL", "..\\EVIL", "a\\..", "..", "/etc/passwd",
                          "\\EVIL", "C:\\EVIL", "C:EVIL", "", "/", "./"}) {
    EXPECT_FALSE(HostParts(raw, false)) << raw;
    EXPECT_FALSE(HostParts(raw, true)) << raw;
  }
}

TEST(MemberName, RefusesANulInAName) {
  EXPECT_FALSE(HostParts(std::string("a\0b", 3), true));
  EXPECT_FALSE(MemberParts(std::string("a/\0", 3)));
}

TEST(MemberName, ChecksUtf8) {
  EXPECT_TRUE(IsValidUtf8("plain"));
  EXPECT_TRUE(IsValidUtf8("\xe2\x94\x80"));
  EXPECT_FALSE(IsValidUtf8("\xe2\x94"));   // cut short
  EXPECT_FALSE(IsValidUtf8("\xc0\xaf"));   // overlong "/"
  EXPECT_FALSE(IsValidUtf8("\x80"));
}

}  // namespace
}  // namespace zipnav::members
