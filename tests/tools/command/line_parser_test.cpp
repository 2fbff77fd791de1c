/*
 * Table-driven checks of ParseLine, which turns one command line into its words, an input name, an
 * output name and an append flag. Each good line is parsed and compared as a whole with a
 * hand-written ParsedLine, so a stray word or a wrong flag fails the row. Bad lines must give an
 * error instead of a value.
 */
#include "tools/command/line_parser.h"

#include <gtest/gtest.h>

namespace zipnav::command {
namespace {

struct LineCase {
  std::string line;
  ParsedLine expected;
};

using Words = std::vector<std::string>;

// The program's own command lines, and the spellings of redirection around them.
TEST(LineParser, ReadsTheProgramsLines) {
  // Expected fields run words, input, output, append. A target is taken out of the words wherever
  // it stands: "prog<in.txt>out.txt arg" leaves "prog" and "arg".
  const LineCase cases[] = {
      {"erase c:\\file_id.diz > nul", {Words{"erase", "c:\\file_id.diz"}, "", "nul", false}},
      {"C:\\DOS\\DELTREE.EXE /y c:\\zipnav.tmp > nul ",
       {Words{"C:\\DOS\\DELTREE.EXE", "/y", "c:\\zipnav.tmp"}, "", "nul", false}},
      {"C:\\GAMES\\PLAY.EXE", {Words{"C:\\GAMES\\PLAY.EXE"}, "", "", false}},
      {"C:\\DOS\\PKUNZIP.EXE C:\\F\\A.ZIP -o file_id.diz c:\\ >nul",
       {Words{"C:\\DOS\\PKUNZIP.EXE", "C:\\F\\A.ZIP", "-o", "file_id.diz", "c:\\"}, "", "nul",
        false}},
      {"C:\\DOS\\PKUNZIP.EXE -t C:\\F\\A.ZIP> c:\\file_id.diz ",
       {Words{"C:\\DOS\\PKUNZIP.EXE", "-t", "C:\\F\\A.ZIP"}, "", "c:\\file_id.diz", false}},
      {"C:\\DOS\\PKZIP.EXE -z C:\\F\\A.ZIP < c:\\vexor.com > nul",
       {Words{"C:\\DOS\\PKZIP.EXE", "-z", "C:\\F\\A.ZIP"}, "c:\\vexor.com", "nul", false}},
      {"C:\\DOS\\PKZIP.EXE C:\\NEW c:*.* -r > nul ",
       {Words{"C:\\DOS\\PKZIP.EXE", "C:\\NEW", "c:*.*", "-r"}, "", "nul", false}},
      {"C:\\DOS\\PKUNZIP.EXE -o C:\\F\\A.ZIP *.diz *.nfo *.txt *.doc read*.* c:\\zipnav.tmp > nul",
       {Words{"C:\\DOS\\PKUNZIP.EXE", "-o", "C:\\F\\A.ZIP", "*.diz", "*.nfo", "*.txt", "*.doc",
              "read*.*", "c:\\zipnav.tmp"},
        "", "nul", false}},
      // Redirection with and without blanks, appending, input, the last one counting.
      {"prog>out.txt", {Words{"prog"}, "", "out.txt", false}},
      {"prog >>log.txt", {Words{"prog"}, "", "log.txt", true}},
      {"prog<in.txt>out.txt arg", {Words{"prog", "arg"}, "in.txt", "out.txt", false}},
      {"prog > a.txt >> b.txt", {Words{"prog"}, "", "b.txt", true}},
      {"\tprog\t a  b ", {Words{"prog", "a", "b"}, "", "", false}},
      {"", {Words{}, "", "", false}},
      {"   ", {Words{}, "", "", false}},
  };
  for (const LineCase& c : cases) {
    auto parsed = ParseLine(c.line);
    // ASSERT, because the next line dereferences the result.
    ASSERT_TRUE(parsed) << c.line;
    EXPECT_EQ(*parsed, c.expected) << c.line;
  }
}

TEST(LineParser, RefusesARedirectionWithoutATarget) {
  // Blanks do not count as a target, nor does another operator: in "prog > < in" the first ">" has
  // no name of its own, though a word follows later.
  for (const char* line : {"prog >", "prog > ", "prog <", "prog >>", "prog > < in", "prog >> >x"}) {
    auto parsed = ParseLine(line);
    ASSERT_FALSE(parsed) << line;
    EXPECT_EQ(parsed.message(), "Syntax error") << line;
  }
}

}  // namespace
}  // namespace zipnav::command
