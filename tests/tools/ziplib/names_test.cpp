// Member names: what stays inside an extraction target, DOS wildcard matching on long names,
// and how host names are stored.
#include <gtest/gtest.h>

#include "ziplib/names.h"
#include "tools/toolcli/wildcard.h"

namespace zipnav::ziplib {
namespace {

TEST(SafeMemberPath, RefusesEveryWayOutOfTheTarget) {
  struct Case {
    const char* name;
    const char* path;  // "" when refused
  } cases[] = {
      {"docs/readme.txt", "docs/readme.txt"},
      {"docs\\readme.txt", "docs/readme.txt"},
      {"./a//b.txt", "a/b.txt"},
      {"dir/", "dir"},
      {"..", ""},
      {"../x", ""},
      {"a/../../x", ""},
      {"a\\..\\x", ""},
      {"/etc/passwd", ""},
      {"\\x", ""},
      {"C:x", ""},
      {"c:\\x", ""},
      {"", ""},
      {"./", ""},
      {"...", "..."},  // a legal if odd name
  };
  for (const auto& c : cases) {
    const dos::Result<std::filesystem::path> safe = SafeMemberPath(c.name);
    EXPECT_EQ(safe ? safe->string() : "", c.path) << c.name;
    EXPECT_EQ(safe.ok(), *c.path != '\0') << c.name;
  }
}

TEST(MatchesPattern, FollowsDosWildcardsOnLongNamesInAnyCase) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"FILE_ID.DIZ", "file_id.diz", true},
      {"file_id.diz", "FILE_ID.DIZ", true},
      {"docs/FILE_ID.DIZ", "file_id.diz", false},  // a plain name is the top member only
      {"docs/FILE_ID.DIZ", "docs/file_id.diz", true},
      {"docs/readme.txt", "*.txt", true},
      {"docs/readme.txt", "*.TXT", true},
      {"readme", "read*.*", true},
      {"README.1ST", "read*.*", true},
      {"bread.txt", "read*.*", false},
      {"a.txt", "*.*", true},
      {"noext", "*.*", true},
      {"a.txt", "*", false},
      {"noext", "*", true},
      {"archive.tar.gz", "*.gz", true},
      {"a.nfo", "?.nfo", true},
      {"ab.nfo", "?.nfo", false},
      {"docs/x.doc", "docs\\*.doc", true},
      {"other/x.doc", "docs/*.doc", false},
      {"x.diz", "*.nfo", false},
  };
  for (const auto& c : cases) EXPECT_EQ(tools::MatchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

TEST(StoreName, UsesCp437WheneverItCanAndUtf8OtherwiseRoundTrip) {
  struct Case {
    const char* host;
    const char* bytes;
    bool utf8;
  } cases[] = {
      {"plain.txt", "plain.txt", false},
      {"caf\xC3\xA9.txt", "caf\x82.txt", false},
      {"\xE2\x96\x91" "art.ans", "\xB0" "art.ans", false},
      {"\xE2\x98\x83.txt", "\xE2\x98\x83.txt", true},
  };
  for (const auto& c : cases) {
    StoredName stored = StoreName(c.host);
    EXPECT_EQ(stored.bytes, c.bytes) << c.host;
    EXPECT_EQ(stored.utf8, c.utf8) << c.host;
    EXPECT_EQ(HostName(stored), c.host) << c.host;
  }
  EXPECT_EQ(ReportName("\xE2\x98\x83.txt"), "?.txt");
}

}  // namespace
}  // namespace zipnav::ziplib
