// The image sources: each packs to exactly the embedded bytes and draws back to itself;
// the packer's choice of codes; the faults a source is refused for.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "images/packer/image_source.h"
#include "tests/support/headless.h"
#include "tests/ui/screen_checks.h"
#include "ui/images.h"

namespace zipnav::test {
namespace {

using images::ImageCell;
using images::ImageSource;

std::string ReadSource(const std::string& file) {
  return ReadHostFile(std::filesystem::path(ZIPNAV_SOURCE_DIR) / "images" / file);
}

struct SourceFile {
  const char* file;
  const char* name;
  std::span<const uint8_t> (*embedded)();
};

class ImageSourceFile : public ::testing::TestWithParam<SourceFile> {};

TEST_P(ImageSourceFile, PacksToTheEmbeddedBytesAndDrawsBackToItself) {
  const SourceFile& p = GetParam();
  auto parsed = images::ParseImageSource(ReadSource(p.file));
  ASSERT_TRUE(std::holds_alternative<ImageSource>(parsed)) << std::get<std::string>(parsed);
  const ImageSource& source = std::get<ImageSource>(parsed);
  EXPECT_EQ(source.name, p.name);

  const std::vector<uint8_t> packed = images::PackImage(source);
  const auto embedded = p.embedded();
  EXPECT_TRUE(std::equal(packed.begin(), packed.end(), embedded.begin(), embedded.end()));

  const Screen screen = Drawn(packed, static_cast<size_t>(source.start_row - 1) * 160);
  for (int row = 1; row <= kScreenRows; ++row) {
    const size_t r = static_cast<size_t>(row - source.start_row);
    const bool in_source = row >= source.start_row && r < source.rows.size();
    for (int col = 1; col <= kScreenColumns; ++col) {
      const Cell cell = screen.At(col, row);
      if (in_source && static_cast<size_t>(col) <= source.rows[r].size()) {
        const ImageCell want = source.rows[r][static_cast<size_t>(col - 1)];
        ASSERT_EQ(cell, (Cell{want.ch, want.attr})) << "column " << col << ", row " << row;
      } else {
        ASSERT_EQ(cell, kUnwritten) << "column " << col << ", row " << row;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Images, ImageSourceFile,
    ::testing::Values(SourceFile{"main_screen.txt", "MainScreenImage", MainScreenImage},
                      SourceFile{"description_screen.txt", "DescriptionScreenImage",
                                 DescriptionScreenImage},
                      SourceFile{"main_help.txt", "MainHelpImage", MainHelpImage},
                      SourceFile{"description_help.txt", "DescriptionHelpImage",
                                 DescriptionHelpImage},
                      SourceFile{"info.txt", "InfoImage", InfoImage},
                      SourceFile{"splash.txt", "SplashImage", SplashImage},
                      SourceFile{"greetings.txt", "GreetingsImage", GreetingsImage},
                      SourceFile{"members.txt", "MembersImage", MembersImage}),
    [](const auto& info) { return info.param.name; });

ImageSource OneRow(std::vector<ImageCell> row) {
  return ImageSource{"Test", 1, {std::move(row)}};
}

std::vector<ImageCell> Repeat(uint8_t ch, uint8_t attr, size_t n) {
  return std::vector<ImageCell>(n, ImageCell{ch, attr});
}

std::vector<uint8_t> WithTrailingRows(std::vector<uint8_t> bytes) {
  bytes.insert(bytes.end(), 50, 0x18);
  return bytes;
}

struct PackCase {
  const char* name;
  std::vector<ImageCell> row;
  std::vector<uint8_t> bytes;
};

class Pack : public ::testing::TestWithParam<PackCase> {};

TEST_P(Pack, ChoosesTheShortestCodes) {
  EXPECT_EQ(images::PackImage(OneRow(GetParam().row)), WithTrailingRows(GetParam().bytes));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Pack,
    ::testing::Values(
        PackCase{"ColoursBeforeEvenBlackOnBlack", {{'a', 0x00}}, {0x00, 0x10, 'a'}},
        PackCase{"TwoBlanksStayLiterals", Repeat(' ', 0x1F, 2), {0x0F, 0x11, ' ', ' '}},
        PackCase{"ThreeBlanksAreARun", Repeat(' ', 0x1F, 3), {0x0F, 0x11, 0x19, 0x02}},
        PackCase{"ThreeCharactersStayLiterals", Repeat(0xB1, 0x78, 3),
                 {0x08, 0x17, 0xB1, 0xB1, 0xB1}},
        PackCase{"FourCharactersAreARun", Repeat(0xB1, 0x78, 4), {0x08, 0x17, 0x1A, 0x03, 0xB1}},
        PackCase{"ControlCharacterIsAlwaysARun", {{0x11, 0x1E}, {0xD9, 0x1E}},
                 {0x0E, 0x11, 0x1A, 0x00, 0x11, 0xD9}},
        PackCase{"OnlyChangedColourPartsAreSet",
                 {{'a', 0x1E}, {'b', 0x1F}, {'c', 0x4F}, {'d', 0xCF}, {'e', 0x4F}},
                 {0x0E, 0x11, 'a', 0x0F, 'b', 0x14, 'c', 0x1B, 'd', 0x1B, 'e'}},
        PackCase{"LongRunsSplitAt256", Repeat(' ', 0x07, 80 * 4),
                 {0x07, 0x10, 0x19, 0xFF, 0x19, 0x3F}}),
    [](const auto& info) { return info.param.name; });

TEST(Pack, FiftyNextRowsInAll) {
  ImageSource image{"Test", 2, {{{'a', 0x07}}, {}, {{'b', 0x07}}}};
  const std::vector<uint8_t> bytes = images::PackImage(image);
  const std::vector<uint8_t> head = {0x07, 0x10, 'a', 0x18, 0x18, 'b'};
  ASSERT_EQ(bytes.size(), head.size() + 48);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0x18), 50);
}

TEST(ParseImageSource, PaletteTextPaintAndPadding) {
  const auto parsed = images::ParseImageSource(
      "# a comment\nimage Demo\nstart-row 2\ncolour a 1F  blue\ncolour . 4E\n\ntext\n"
      "\xE2\x95\x94\xE2\x96\xBA x\n\nz\npaint\naa.a..\n\n.\n\n\n");
  ASSERT_TRUE(std::holds_alternative<ImageSource>(parsed)) << std::get<std::string>(parsed);
  const ImageSource& image = std::get<ImageSource>(parsed);
  EXPECT_EQ(image.name, "Demo");
  EXPECT_EQ(image.start_row, 2);
  ASSERT_EQ(image.rows.size(), 3u);
  // ╔ ► x, then blanks padded up to the paint row's end.
  EXPECT_EQ(image.rows[0], (std::vector<ImageCell>{{0xC9, 0x1F}, {0x10, 0x1F}, {' ', 0x4E},
                                                   {'x', 0x1F}, {' ', 0x4E}, {' ', 0x4E}}));
  EXPECT_TRUE(image.rows[1].empty());
  EXPECT_EQ(image.rows[2], (std::vector<ImageCell>{{'z', 0x4E}}));
}

struct BadSource {
  const char* name;
  std::string text;
  std::string error;
};

class RefusedSource : public ::testing::TestWithParam<BadSource> {};

TEST_P(RefusedSource, NamesTheFault) {
  const auto parsed = images::ParseImageSource(GetParam().text);
  ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
  EXPECT_EQ(std::get<std::string>(parsed), GetParam().error);
}

const std::string kHead = "image T\ncolour a 07\n";

INSTANTIATE_TEST_SUITE_P(
    Faults, RefusedSource,
    ::testing::Values(
        BadSource{"NoName", "colour a 07\ntext\npaint\n", "no image name"},
        BadSource{"NoPaint", kHead + "text\nabc\n", "no paint section"},
        BadSource{"CharacterWithoutColour", kHead + "text\nabc\npaint\naa\n",
                  "line 4: character at column 3 has no colour"},
        BadSource{"GapInsideARow", kHead + "text\nabc\npaint\na a\n",
                  "line 6: unwritten cell inside a row (only a row's end may be)"},
        BadSource{"UndeclaredKey", kHead + "text\nab\npaint\nab\n",
                  "line 6: undeclared colour key 'b'"},
        BadSource{"NotCodePage437", kHead + "text\n\xE2\x82\xAC\npaint\na\n",
                  "line 4: character the screen cannot show"},
        BadSource{"TabIsNotACharacter", kHead + "text\n\t\npaint\na\n",
                  "line 4: character the screen cannot show"},
        BadSource{"RowWiderThanTheScreen", kHead + "text\npaint\n" + std::string(81, 'a') + "\n",
                  "line 5: row wider than 80 cells"},
        BadSource{"TooManyRows", "image T\nstart-row 24\ncolour a 07\ntext\na\nb\nc\npaint\na\na\na\n",
                  "line 5: more rows than the screen has below the start row"},
        BadSource{"BadColour", "image T\ncolour a 7\n", "line 2: a colour is one key character and two hex digits"},
        BadSource{"KeyTwice", "image T\ncolour a 07\ncolour a 1F\n", "line 3: colour key declared twice"},
        BadSource{"BadStartRow", "image T\nstart-row 26\n", "line 2: start-row must be a row from 1 to 25"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zipnav::test
