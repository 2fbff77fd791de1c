// The command-line rules every tool shares.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/toolcli/toolcli.h"

namespace zipnav::tools {
namespace {

// Checks how a tool's words are sorted into options and operands, how a new archive name gets its
// extension, and how case folding treats bytes outside ASCII. The helper turns a list of words
// into the argc and argv that a main function receives, so a table row reads like a typed command.
// It takes the list by value because the pointers it passes on refer to the strings in its own
// copy.
CommandLine Split(std::vector<std::string> words) {
  // The program name fills argv[0]. It goes in before the loop takes pointers, since an insertion
  // can move the strings.
  words.insert(words.begin(), "tool");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  return SplitCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(ToolCommandLine, OptionsAnywhereInAnyCaseAndOperandsWithEitherSlash) {
  struct Case {
    std::vector<std::string> words;
    std::set<std::string> options;
    std::vector<std::string> operands;
  };
  const std::vector<Case> cases = {
      {{"-EX", "A.ZIP", "-r", "*.TXT"}, {"ex", "r"}, {"A.ZIP", "*.TXT"}},
      {{"src/sub/a.txt", "C:/OUT/"}, {}, {"src\\sub\\a.txt", "C:\\OUT\\"}},
      {{"-limit=100", "A.ZIP"}, {"limit=100"}, {"A.ZIP"}},
      // A lone "-" and an empty word name nothing.
      {{"-", "", "A.ZIP"}, {}, {"-", "A.ZIP"}},
  };
  for (const Case& c : cases) {
    const CommandLine line = Split(c.words);
    EXPECT_EQ(line.options, c.options) << c.words.front();
    EXPECT_EQ(line.operands, c.operands) << c.words.front();
  }
}

// The dot in C:\OLD.DIR\TEST belongs to a folder, so TEST still counts as having no extension and
// gets .ZIP.
TEST(ToolCommandLine, ZipExtensionGoesOnTheLastPartOnly) {
  struct Case {
    std::string name;
    bool from_shell;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"TEST", false, "TEST.ZIP"},
      {"test", false, "test.ZIP"},  // inside the machine every new name is a DOS name
      {"test", true, "test.zip"},
      {"TEST", true, "TEST.ZIP"},
      {"A.ZIP", true, "A.ZIP"},
      {"a.lzh", true, "a.lzh"},
      {"C:\\OLD.DIR\\TEST", false, "C:\\OLD.DIR\\TEST.ZIP"},
      {"C:NEW", false, "C:NEW.ZIP"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithZipExtension(c.name, c.from_shell), c.expected) << c.name;
}

TEST(ToolCommandLine, UpperAndLowerLeaveAllButAsciiLetters) {
  EXPECT_EQ(Upper("readme.txt \x82\xE9~1"), "README.TXT \x82\xE9~1");
  EXPECT_EQ(Lower("README.TXT \x90\xC9~1"), "readme.txt \x90\xC9~1");
  EXPECT_TRUE(SameWord("file_id.diz", "FILE_ID.DIZ"));
  EXPECT_FALSE(SameWord("file_id.diz", "file_id.di"));
  EXPECT_FALSE(SameWord("\x82", "\x90"));  // only ASCII letters fold, as DOS compares names
}

}  // namespace
}  // namespace zipnav::tools
