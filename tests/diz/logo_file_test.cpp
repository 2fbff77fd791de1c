// The logo file and ID file readers: what the picker lists, what a chosen logo places, and
// the ID line a file gives.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <optional>
#include <string>
#include <vector>

#include "diz/id_line.h"
#include "diz/logos.h"
#include "diz/text_file.h"

namespace zipnav {
namespace {

using Lines = std::vector<std::string>;

std::string Crlf(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

struct LineCase {
  const char* what;
  std::string contents;
  Lines lines;
};

TEST(TextLines, SplitLikeDosTextInput) {
  const std::vector<LineCase> cases = {
      {"empty", "", {}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"LF alone", "a\nb\n", {"a", "b"}},
      {"lone CR", "a\rb", {"a", "b"}},
      {"last line without an end", "a\r\nb", {"a", "b"}},
      {"empty lines kept", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"Ctrl+Z ends the text", "a\r\nb\x1A\r\nc\r\n", {"a", "b"}},
      {"CR CR LF is an empty line between", "a\r\r\nb", {"a", "", "b"}},
  };
  for (const LineCase& c : cases) EXPECT_EQ(TextLines(c.contents), c.lines) << c.what;
}

TEST(LogoItemText, NumberPictureThenTheNameCutToTwenty) {
  EXPECT_EQ(LogoItemText(1, "Nineteen characters"), "  1. Nineteen charac");
  EXPECT_EQ(LogoItemText(42, "Box"), " 42. Box");
  EXPECT_EQ(LogoItemText(200, ""), "200. ");
}

struct ListCase {
  const char* what;
  Lines file;
  Lines items;
};

TEST(LogoList, ListsTheNamesAfterEachStarLine) {
  const std::vector<ListCase> cases = {
      {"empty file", {}, {}},
      {"lines before the first star ignored", {"header", "#", "Fake", "*", "One", "pic", "#"},
       {"  1. One"}},
      {"a star with a blank after it starts nothing", {"* ", "No", "*", "Yes", "#"}, {"  1. Yes"}},
      {"a blank before the star neither", {" *", "No", "*", "Yes", "#"}, {"  1. Yes"}},
      {"lines between # and the next star ignored",
       {"*", "A", "a", "#", "junk", "more junk", "*", "B", "#"}, {"  1. A", "  2. B"}},
      {"a star as the last line gives an empty name", {"*", "A", "#", "*"}, {"  1. A", "  2. "}},
      {"the name line is a name whatever it holds", {"*", "*", "pic", "#", "*", "Next", "#"},
       {"  1. *", "  2. Next"}},
      {"a picture line that is a star starts a logo", {"*", "A", "*", "B", "#"},
       {"  1. A", "  2. B"}},
      {"long names cut with the number", {"*", std::string(90, 'n'), "#"},
       {"  1. " + std::string(15, 'n')}},
  };
  for (const ListCase& c : cases) EXPECT_EQ(LogoListFromText(Crlf(c.file)), c.items) << c.what;
}

TEST(LogoList, KeepsTheFirstTwoHundred) {
  Lines file;
  for (int i = 1; i <= 250; ++i) file.insert(file.end(), {"*", "Logo " + std::to_string(i), "x", "#"});
  const Lines items = LogoListFromText(Crlf(file));
  ASSERT_EQ(items.size(), 200u);
  EXPECT_EQ(items.back(), "200. Logo 200");
  EXPECT_EQ(LogoPictureFromText(Crlf(file), 201), std::nullopt);
}

struct PictureCase {
  const char* what;
  Lines file;
  int number;
  std::optional<Lines> picture;
};

TEST(LogoPicture, TheLinesUpToTheHashCutToTheTextWidth) {
  const std::string sixty(60, 'x');
  const Lines two = {"pre", "*", "First", "a", "b", "#", "between", "*", "Second", "c", "#"};
  const std::vector<PictureCase> cases = {
      {"first logo", two, 1, Lines{"a", "b"}},
      {"second logo, lines between logos never placed", two, 2, Lines{"c"}},
      {"no such logo", two, 3, std::nullopt},
      {"number 0", two, 0, std::nullopt},
      {"a 60-character line gives its first 46", {"*", "W", sixty, "#"}, 1,
       Lines{std::string(46, 'x')}},
      {"no picture lines", {"*", "Empty", "#"}, 1, Lines{}},
      {"a picture open at the end of the file ends there", {"*", "Open", "a", "b"}, 1,
       Lines{"a", "b"}},
      {"blank picture lines kept", {"*", "Gap", "a", "", "b", "#"}, 1, Lines{"a", "", "b"}},
      {"a logo named * does not shift the next", {"*", "*", "a", "#", "*", "Next", "n", "#"}, 2,
       Lines{"n"}},
      {"a name of # is still a name", {"*", "#", "a", "#"}, 1, Lines{"a"}},
  };
  for (const PictureCase& c : cases)
    EXPECT_EQ(LogoPictureFromText(Crlf(c.file), c.number), c.picture) << c.what;
}

TEST(LogoPicture, EveryListedLogoCanBePlaced) {
  // Whatever the file holds, listing and placing count logos alike.
  const Lines file = {"*", "*", "*", "#", "*", "B", "*", "C", "c", "#", "*"};
  const Lines items = LogoListFromText(Crlf(file));
  ASSERT_EQ(items, (Lines{"  1. *", "  2. #", "  3. B", "  4. C", "  5. "}));
  EXPECT_EQ(LogoPictureFromText(Crlf(file), 1), (Lines{"*"}));
  EXPECT_EQ(LogoPictureFromText(Crlf(file), 2), (Lines{"*", "B", "*", "C", "c"}));
  EXPECT_EQ(LogoPictureFromText(Crlf(file), 3), (Lines{"*", "C", "c"}));
  EXPECT_EQ(LogoPictureFromText(Crlf(file), 4), (Lines{"c"}));
  EXPECT_EQ(LogoPictureFromText(Crlf(file), 5), Lines{});
}

TEST(IdLine, TheFirstLineCutToFortySix) {
  const struct {
    const char* what;
    std::string contents;
    std::string id_line;
  } cases[] = {
      {"empty file", "", ""},
      {"only CR LF", "\r\n", ""},
      {"one line", "Checked by Zed\r\n", "Checked by Zed"},
      {"no line end", "Zed", "Zed"},
      {"several lines: the first", "First\r\nSecond\r\n", "First"},
      {"60 characters: the first 46", std::string(60, 'z') + "\r\n", std::string(46, 'z')},
      {"blanks kept", "  spaced  \r\n", "  spaced  "},
      {"Tab, Esc, Ctrl+letters and DEL become blanks", "\tZed\x1b[1m\x01\x7F!\r\n", " Zed [1m  !"},
      {"CP437 art stays", "\xDB\xB2 Zed \xB2\xDB\r\n", "\xDB\xB2 Zed \xB2\xDB"},
  };
  for (const auto& c : cases) EXPECT_EQ(IdLineFromText(c.contents), c.id_line) << c.what;
}

std::string Shipped(const char* name) {
  std::ifstream in(std::string(ZIPNAV_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ShippedFiles, LogosFitTheTextAreaAndTheIdLineItsRow) {
  const std::string logos = Shipped("ZIPNAV.GRP");
  EXPECT_GE(LogoListFromText(logos).size(), 5u);
  // Every picture as written, before any cut: at most 17 lines of at most 46 columns.
  const Lines lines = TextLines(logos);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != "*") continue;
    const std::string& name = lines[i + 1];
    size_t end = i + 2;
    while (end < lines.size() && lines[end] != "#") EXPECT_LE(lines[end++].size(), 46u) << name;
    ASSERT_LT(end, lines.size()) << name << " is not closed";
    EXPECT_LE(end - (i + 2), 17u) << name;
    EXPECT_GE(end - (i + 2), 1u) << name;
    i = end;
  }
  size_t lf = 0;
  for (size_t at = logos.find('\n'); at != std::string::npos; at = logos.find('\n', at + 1), ++lf)
    EXPECT_EQ(logos[at - 1], '\r');
  EXPECT_GT(lf, 0u);

  const std::string id = Shipped("ZIPNAV.SYS");
  EXPECT_EQ(id.substr(id.size() - 2), "\r\n");
  EXPECT_EQ(TextLines(id).size(), 1u);
  EXPECT_LE(TextLines(id).front().size(), 46u);
}

}  // namespace
}  // namespace zipnav
