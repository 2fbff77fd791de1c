// Which members extraction on DOS puts in one place.
#include <gtest/gtest.h>

#include "tools/members/name_clashes.h"

namespace zipnav::members {
namespace {

TEST(NameClashes, FilesAndFoldersOfOneNameInAnyCaseClashTwoSpellingsOfAFolderDoNot) {
  struct Case {
    std::vector<std::pair<const char*, bool>> members;  // name, directory
    std::vector<int> clashes_with;                      // per member: the earlier one, or -1
  } cases[] = {
      {{{"file_id.diz", false}, {"FILE_ID.DIZ", false}}, {-1, 0}},
      {{{"A.TXT", false}, {"B.TXT", false}, {"./a.txt", false}}, {-1, -1, 0}},
      {{{"Docs/a.txt", false}, {"DOCS/b.txt", false}, {"docs/", true}}, {-1, -1, -1}},
      {{{"Docs", false}, {"docs/x.txt", false}}, {-1, 0}},
      {{{"docs/x.txt", false}, {"DOCS", false}}, {-1, 0}},
      {{{"dir/", true}, {"DIR", false}}, {-1, 0}},
      {{{"a\\b.txt", false}, {"A/B.TXT", false}}, {-1, 0}},
      {{{"../x", false}, {"x", false}, {"X", false}}, {-1, -1, 1}},  // a refused name is passed over
      {{{"\xC3\xA9.txt", false}, {"\xC3\x89.txt", false}}, {-1, -1}},  // é and É: only ASCII folds
  };
  for (const Case& c : cases) {
    NameClashes names;
    for (size_t i = 0; i < c.members.size(); ++i) {
      const std::optional<size_t> clash = names.Add(c.members[i].first, c.members[i].second);
      EXPECT_EQ(clash ? static_cast<int>(*clash) : -1, c.clashes_with[i]) << c.members[i].first;
    }
  }
}

}  // namespace
}  // namespace zipnav::members
