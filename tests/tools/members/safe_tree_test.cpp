// Files made below a target: each part goes to the entry it answers to as DOS sees it, be it
// there before the run or made by the run itself, so no case twin is ever made.
#include "tools/members/safe_tree.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/support/headless.h"

namespace zipnav::members {
namespace {

namespace fs = std::filesystem;
using Parts = std::vector<std::string>;

std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    names.insert(entry.path().lexically_relative(dir).string());
  return names;
}

TEST(SafeTree, EveryPartAnswersToTheEntryOfItsNameInAnyCase) {
  test::TempDir target;
  fs::create_directory(target.path() / "Docs");
  target.Write("Docs/Read.Me", "there before");
  Opened root = SafeTree::OpenRoot(target.path());
  ASSERT_TRUE(root);
  SafeTree tree(std::move(*root));
  // Before the run, and made by it: a folder, and a file in another folder each time.
  EXPECT_EQ(tree.NewFile({"DOCS", "READ.ME"}, 0644).code(), EEXIST);
  ASSERT_TRUE(tree.NewFile({"docs", "new.txt"}, 0644));
  EXPECT_EQ(tree.NewFile({"DOCS", "NEW.TXT"}, 0644).code(), EEXIST);
  ASSERT_TRUE(tree.NewFile({"sub", "a.txt"}, 0644));
  ASSERT_TRUE(tree.NewFile({"other.txt"}, 0644));
  EXPECT_EQ(tree.NewFile({"SUB", "A.TXT"}, 0644).code(), EEXIST);
  // Removed, a name is free again, under the spelling now asked for.
  tree.Remove({"SUB", "A.TXT"});
  ASSERT_TRUE(tree.NewFile({"SUB", "A.TXT"}, 0644));
  EXPECT_EQ(tree.NewFile({"sub", "a.txt"}, 0644).code(), EEXIST);
  EXPECT_EQ(Entries(target.path()), (std::set<std::string>{"Docs", "Docs/Read.Me", "Docs/new.txt",
                                                           "other.txt", "sub", "sub/A.TXT"}));
  EXPECT_EQ(test::ReadHostFile(target.path() / "Docs/Read.Me"), "there before");
}

}  // namespace
}  // namespace zipnav::members
