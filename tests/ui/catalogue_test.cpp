// Each of the eight images drawn into a screen of unwritten cells: the cells it writes and
// every position the rest of the program draws into or relies on.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/ui/screen_checks.h"
#include "ui/images.h"

namespace zipnav::test {
namespace {

constexpr Cell kShade{0xB1, 0x78};
constexpr Cell kShadow{0xB1, 0x08};

struct TextAt {
  int col, row;
  std::string text;
  int attr;
};

void ExpectTexts(const Screen& screen, const std::vector<TextAt>& texts) {
  for (const TextAt& t : texts) {
    SCOPED_TRACE(t.text);
    ExpectText(screen, t.col, t.row, t.text, t.attr);
  }
}

// Rows 2-24 outside the given rectangles hold the shade background.
void ExpectShadeOutside(const Screen& screen, const std::vector<Rect>& covered) {
  for (int row = 2; row <= 24; ++row)
    for (int col = 1; col <= kScreenColumns; ++col) {
      bool inside = false;
      for (const Rect& r : covered) inside = inside || Inside(r, col, row);
      if (!inside) { ASSERT_EQ(screen.At(col, row), kShade) << "column " << col << ", row " << row; }
    }
}

TEST(MainScreenImage, WritesEveryCell) {
  const Screen screen = Drawn(MainScreenImage(), 0);
  for (const Cell& cell : screen.Cells()) ASSERT_NE(cell, kUnwritten);
}

TEST(MainScreenImage, TitleRow) {
  const Screen screen = Drawn(MainScreenImage(), 0);
  ExpectFill(screen, Rect{1, 1, 23, 1}, Cell{' ', 0x1A});
  ExpectText(screen, 24, 1, "\xC4\xCD\xFE", 0x1C);
  ExpectText(screen, 41, 1, "\xFE\xCD\xC4", 0x1C);
  EXPECT_EQ(Letters(screen, 1, 27, 40), "QUiLLARv1");
  EXPECT_GE(DistinctAttrs(screen, 1, 27, 35), 3u) << "the product name changes colours";
  std::string line;
  for (int col = 44; col <= 80; ++col) {
    const Cell cell = screen.At(col, 1);
    if (cell.ch != ' ') { EXPECT_EQ(cell.attr, 0x1E) << "column " << col; }
    line += static_cast<char>(cell.ch);
  }
  EXPECT_NE(line.find("VEXOR"), std::string::npos) << line;
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(screen.At(col, 1).attr & 0x70, 0x10) << col;
}

TEST(MainScreenImage, PanelFrameAndShadow) {
  const Screen screen = Drawn(MainScreenImage(), 0);
  ExpectFrame(screen, Rect{6, 3, 36, 23}, kDouble, 0x0E);
  ExpectFill(screen, Rect{7, 4, 35, 22}, Cell{' ', 0x0E});
  ExpectFill(screen, Rect{37, 4, 38, 23}, kShadow);
  ExpectFill(screen, Rect{7, 24, 38, 24}, kShadow);
}

TEST(MainScreenImage, KeyReferenceBox) {
  const Screen screen = Drawn(MainScreenImage(), 0);
  ExpectFrame(screen, Rect{41, 3, 76, 21}, kDouble, 0x1E);
  ExpectFill(screen, Rect{77, 4, 78, 21}, kShadow);
  ExpectFill(screen, Rect{42, 22, 78, 22}, kShadow);
  for (int row = 4; row <= 20; ++row)
    for (int col = 42; col <= 75; ++col)
      ASSERT_EQ(screen.At(col, row).attr & 0x70, 0x10) << "blue inside at " << col << "," << row;

  const std::string thin(30, '\xC4');
  std::vector<TextAt> texts = {
      {49, 4, "Keyboard Reference.", 0x1F},
      {43, 5, "\xC2" + thin + "\xC2", 0x1A},
      {44, 6, "\x11\xD9", kAnyAttr},
      {47, 6, "\xAF", 0x1A},
      {49, 6, "View File_Id.diz.", 0x1F},
      {43, 7, "\xC1" + thin + "\xC1", 0x1A},
      {43, 17, std::string(32, '\xC4'), kAnyAttr},
      {43, 18, "Esc", kAnyAttr}, {47, 18, "\xAF", 0x1A}, {49, 18, "Quit.", 0x1F},
      {43, 19, "Ins", kAnyAttr}, {47, 19, "\xAF", 0x1A}, {49, 19, "Make Dir.", 0x1F},
      {43, 20, "Del", kAnyAttr}, {47, 20, "\xAF", 0x1A}, {49, 20, "Erase Selected Item.", 0x1F},
      {49, 12, "Mask ", 0x1F},
      {49, 13, "Sort By ", 0x1F},
      {49, 14, "Show Drives ", 0x1F},
      {49, 16, "=\xFE", kAnyAttr}, {51, 16, "VEXOR", kAnyAttr}, {56, 16, "\xFE=", kAnyAttr},
      {59, 16, "Members Only!!", 0x1F},
  };
  const char* f_texts[] = {"Help.", "Test Zip Integrity.", "View Zip File Contents.",
                           "Maximize Zip Compression.", nullptr, nullptr, nullptr, "Info."};
  for (int k = 1; k <= 9; ++k) {
    const int row = 7 + k;
    texts.push_back({44, row, std::string("\x9F") + static_cast<char>('0' + k), 0x1E});
    texts.push_back({47, row, "\xAF", 0x1A});
    if (k <= 8 && f_texts[k - 1]) texts.push_back({49, row, f_texts[k - 1], 0x1F});
  }
  ExpectTexts(screen, texts);
  EXPECT_GE(DistinctAttrs(screen, 16, 49, 57), 2u) << "the group name changes colours";
}

// The words the status fields rewrite must be exactly these cells in 0x19, so that a
// rewrite in another attribute changes only their colour.
TEST(MainScreenImage, ToggleFields) {
  const Screen screen = Drawn(MainScreenImage(), 0);
  const std::vector<TextAt> words = {
      {55, 12, "*.*", 0x19}, {60, 12, "*.Archive", 0x19}, {58, 13, "Name", 0x19},
      {64, 13, "Size", 0x19}, {70, 13, "Date", 0x19},    {62, 14, "On", 0x19},
      {66, 14, "Off", 0x19}};
  ExpectTexts(screen, words);
  for (int row = 12; row <= 14; ++row)
    for (int col = 42; col <= 75; ++col) {
      bool in_word = false;
      for (const TextAt& w : words)
        in_word = in_word || (w.row == row && col >= w.col && col < w.col + int(w.text.size()));
      if (!in_word) { EXPECT_NE(screen.At(col, row).attr, 0x19) << col << "," << row; }
    }
  for (const auto& [col, row] : std::vector<std::pair<int, int>>{
           {54, 12}, {59, 12}, {57, 13}, {63, 13}, {69, 13}, {61, 14}, {65, 14}})
    EXPECT_EQ(screen.At(col, row), (Cell{'[', 0x1C})) << col << "," << row;
  for (const auto& [col, row] : std::vector<std::pair<int, int>>{
           {58, 12}, {69, 12}, {62, 13}, {68, 13}, {74, 13}, {64, 14}, {69, 14}})
    EXPECT_EQ(screen.At(col, row), (Cell{']', 0x1C})) << col << "," << row;
}

TEST(MainScreenImage, CreditsRowAndBackground) {
  const Screen screen = Drawn(MainScreenImage(), 0);
  ExpectFill(screen, Rect{1, 25, 33, 25}, Cell{' ', 0x18});
  ExpectText(screen, 34, 25, "\xC4\xCD\xFE", 0x1C);
  ExpectText(screen, 78, 25, "\xFE\xCD\xC4", 0x1C);
  const std::string credits = Letters(screen, 25, 37, 77);
  EXPECT_NE(credits.find("CodedbyVEXOR"), std::string::npos) << credits;
  EXPECT_NE(credits.find("DesignedbyVEXOR"), std::string::npos) << credits;
  EXPECT_GE(DistinctAttrs(screen, 25, 37, 77), 2u);
  ExpectShadeOutside(screen, {Rect{6, 3, 38, 24}, Rect{41, 3, 78, 22}});
}

TEST(DescriptionScreenImage, WritesEveryCell) {
  const Screen screen = Drawn(DescriptionScreenImage(), 0);
  for (const Cell& cell : screen.Cells()) ASSERT_NE(cell, kUnwritten);
}

TEST(DescriptionScreenImage, TitleRowAndAdvert) {
  const Screen screen = Drawn(DescriptionScreenImage(), 0);
  ExpectFill(screen, Rect{1, 1, 30, 1}, Cell{' ', 0x1C});
  ExpectFill(screen, Rect{50, 1, 80, 1}, Cell{' ', 0x1C});
  ExpectText(screen, 31, 1, "\xC4\xCD\xFE", 0x1C);
  ExpectText(screen, 47, 1, "\xFE\xCD\xC4", 0x1C);
  EXPECT_EQ(Letters(screen, 1, 34, 46), "QUiLLARv1");
  std::string advert;
  for (int col = 1; col <= 80; ++col) {
    EXPECT_EQ(screen.At(col, 25).attr, 0x1A) << col;
    advert += static_cast<char>(screen.At(col, 25).ch);
  }
  EXPECT_NE(advert.find("555-01"), std::string::npos) << advert;
  EXPECT_NE(advert.find("BBS"), std::string::npos) << advert;
}

TEST(DescriptionScreenImage, TextAreaIdRowAndShadow) {
  const Screen screen = Drawn(DescriptionScreenImage(), 0);
  ExpectText(screen, 5, 3, "\xC9" + std::string(46, '\xCD') + "\xBB", 0x0E);
  ExpectText(screen, 5, 5, "\xCC" + std::string(46, '\xCD') + "\xB9", 0x0E);
  ExpectText(screen, 5, 23, "\xC8" + std::string(46, '\xCD') + "\xBC", 0x0E);
  for (int row : {4, 6, 14, 22}) {
    EXPECT_EQ(screen.At(5, row), (Cell{0xBA, 0x0E})) << row;
    EXPECT_EQ(screen.At(52, row), (Cell{0xBA, 0x0E})) << row;
  }
  ExpectFill(screen, Rect{6, 4, 51, 4}, Cell{' ', 0x0E});
  ExpectFill(screen, Rect{6, 6, 51, 22}, Cell{' ', 0x0E});
  ExpectFill(screen, Rect{53, 4, 54, 23}, kShadow);
  ExpectFill(screen, Rect{7, 24, 54, 24}, kShadow);
  ExpectShadeOutside(screen, {Rect{5, 3, 54, 24}, Rect{56, 4, 78, 19}});
}

TEST(DescriptionScreenImage, KeyBox) {
  const Screen screen = Drawn(DescriptionScreenImage(), 0);
  ExpectFrame(screen, Rect{56, 4, 76, 18}, kSingleDouble, 0x1E);
  ExpectFill(screen, Rect{77, 5, 78, 18}, kShadow);
  ExpectFill(screen, Rect{58, 19, 78, 19}, kShadow);
  std::vector<TextAt> texts = {
      {60, 5, "Key Reference", 0x1F},
      {58, 6, std::string(17, '\xC4'), 0x1A},
      {58, 16, std::string(17, '\xC4'), 0x1A},
      {58, 17, "Esc", kAnyAttr}, {62, 17, "\xAF", kAnyAttr}, {64, 17, "Main Menu.", kAnyAttr},
  };
  const char* keys[] = {"Help.", "Add Line.", "Remove Line.", "Group Menu.", "Modify Diz.",
                        "Edit Id$.", "Toggle Id$", "Greetings.", "Save DiZ."};
  for (int k = 1; k <= 9; ++k) {
    texts.push_back({59, 6 + k, std::string("\x9F") + static_cast<char>('0' + k), kAnyAttr});
    texts.push_back({62, 6 + k, "\xAF", kAnyAttr});
    texts.push_back({64, 6 + k, keys[k - 1], kAnyAttr});
  }
  ExpectTexts(screen, texts);
}

// The four images that share the caption boxes, logo and text box layout.
struct InfoLayout {
  const char* name;
  std::span<const uint8_t> (*image)();
  std::string caption1, caption2;
  uint8_t shadow;
  std::optional<std::string> heading;
  uint8_t heading_attr;
  bool rule;
  int first_text_row, last_text_row;
};

class InfoStyleImage : public ::testing::TestWithParam<InfoLayout> {};

std::string Trimmed(const Screen& screen, int row, int col1, int col2) {
  std::string text;
  for (int col = col1; col <= col2; ++col) text += static_cast<char>(screen.At(col, row).ch);
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

TEST_P(InfoStyleImage, WritesRows2To24Only) {
  const Screen screen = Drawn(GetParam().image(), 160);
  for (int col = 1; col <= 80; ++col) {
    ASSERT_EQ(screen.At(col, 1), kUnwritten);
    ASSERT_EQ(screen.At(col, 25), kUnwritten);
    for (int row = 2; row <= 24; ++row) ASSERT_NE(screen.At(col, row), kUnwritten);
  }
}

TEST_P(InfoStyleImage, CaptionBoxes) {
  const InfoLayout& p = GetParam();
  const Screen screen = Drawn(p.image(), 160);
  const Cell shadow{p.shadow, 0x08};
  ExpectFrame(screen, Rect{3, 3, 15, 6}, kSingle, 0x1E);
  ExpectFrame(screen, Rect{66, 3, 79, 6}, kSingle, 0x1E);
  for (const auto& [col1, col2] : {std::pair{4, 14}, std::pair{67, 78}}) {
    EXPECT_EQ(Trimmed(screen, 4, col1, col2), p.caption1);
    EXPECT_EQ(Trimmed(screen, 5, col1, col2), p.caption2);
  }
  ExpectFill(screen, Rect{16, 4, 17, 6}, shadow);
  ExpectFill(screen, Rect{5, 7, 17, 7}, shadow);
  ExpectFill(screen, Rect{80, 4, 80, 6}, shadow);
  ExpectFill(screen, Rect{67, 7, 80, 7}, shadow);
}

TEST_P(InfoStyleImage, LogoInItsBox) {
  const Screen screen = Drawn(GetParam().image(), 160);
  ExpectFrame(screen, Rect{20, 3, 61, 8}, kSingle, 0x0C);
  std::set<uint8_t> block_attrs;
  int blocks = 0;
  for (int row = 4; row <= 7; ++row)
    for (int col = 21; col <= 60; ++col) {
      const Cell cell = screen.At(col, row);
      const bool block = cell.ch == 0xDB || cell.ch == 0xDC || cell.ch == 0xDF ||
                         cell.ch == 0xDD || cell.ch == 0xDE;
      if (block || cell.attr == 0x79) {
        EXPECT_TRUE(cell.attr == 0x09 || cell.attr == 0x79) << col << "," << row;
        block_attrs.insert(cell.attr);
        blocks += block;
      } else {
        EXPECT_EQ(cell.attr, 0x0F) << "scatter at " << col << "," << row;
      }
    }
  EXPECT_GE(blocks, 60) << "block letters";
  EXPECT_EQ(block_attrs, (std::set<uint8_t>{0x09, 0x79}));
}

TEST_P(InfoStyleImage, TextBox) {
  const InfoLayout& p = GetParam();
  const Screen screen = Drawn(p.image(), 160);
  ExpectFrame(screen, Rect{6, 10, 75, 22}, kDouble, 0x1E);
  ExpectFill(screen, Rect{76, 11, 77, 22}, Cell{p.shadow, 0x08});
  ExpectFill(screen, Rect{8, 23, 77, 23}, Cell{p.shadow, 0x08});
  int row = 11;
  if (p.heading) {
    ExpectText(screen, 8, row, *p.heading, p.heading_attr);
    ++row;
  }
  if (p.rule) {
    ExpectText(screen, 8, row, std::string(66, '\xC4'), 0x1A);
    ++row;
  }
  EXPECT_EQ(row, p.first_text_row);
  for (int r = 11; r <= 21; ++r) {
    // The text stands from column 8; the columns next to the frame stay blank.
    EXPECT_EQ(screen.At(7, r).ch, ' ') << r;
    EXPECT_EQ(screen.At(74, r).ch, ' ') << r;
    const bool text_row = r >= p.first_text_row && r <= p.last_text_row;
    if (r >= p.first_text_row && !text_row) { EXPECT_EQ(Trimmed(screen, r, 7, 74), "") << r; }
  }
  EXPECT_NE(screen.At(8, p.first_text_row).ch, ' ');
  EXPECT_NE(Trimmed(screen, p.last_text_row, 8, 73), "");
  for (int r = 11; r <= 21; ++r)
    for (int col = 7; col <= 74; ++col) ASSERT_EQ(screen.At(col, r).attr & 0x70, 0x10);
}

TEST_P(InfoStyleImage, BackgroundAroundTheBoxes) {
  const Screen screen = Drawn(GetParam().image(), 160);
  const std::vector<Rect> covered = {Rect{3, 3, 17, 7}, Rect{66, 3, 80, 7}, Rect{20, 3, 61, 8},
                                     Rect{6, 10, 77, 23}};
  for (int row = 2; row <= 24; ++row)
    for (int col = 1; col <= 80; ++col) {
      bool inside = false;
      for (const Rect& r : covered) inside = inside || Inside(r, col, row);
      if (inside) continue;
      const Cell cell = screen.At(col, row);
      EXPECT_EQ(cell.ch, ' ') << col << "," << row;
      EXPECT_TRUE(cell.attr == 0x78 || (row >= 7 && row <= 10 && cell.attr == 0x79))
          << col << "," << row;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, InfoStyleImage,
    ::testing::Values(
        InfoLayout{"MainHelpImage", MainHelpImage, "QUiLLAR", "HELP", 0xB1,
                   "Quick Help Screen For Main Menu.", 0x1E, true, 13, 21},
        InfoLayout{"DescriptionHelpImage", DescriptionHelpImage, "QUiLLAR", "HELP", 0xB1,
                   "Quick Help Screen For File_iD.Diz Screen", 0x1E, true, 13, 20},
        InfoLayout{"InfoImage", InfoImage, "Information", "Screen", 0xDB, std::nullopt, 0,
                   false, 11, 21},
        InfoLayout{"GreetingsImage", GreetingsImage, "Greetings", "List.", 0xB1,
                   "The members of VEXOR, by what they do for the group:", 0x1A, false, 12, 21}),
    [](const auto& info) { return info.param.name; });

TEST(MainHelpImage, NamesEveryKindOfArchiveEnterConverts) {
  const Screen screen = Drawn(MainHelpImage(), 160);
  std::string text;
  for (int row = 10; row <= 23; ++row) text += Trimmed(screen, row, 6, 77) + "\n";
  for (const char* kind : {"ARC", "ARJ", "LZH", "LHA"})
    EXPECT_NE(text.find(kind), std::string::npos) << kind << "\n" << text;
}

// The written cells of a row run from column 1 without a gap; nothing after them.
int WrittenPrefix(const Screen& screen, int row) {
  int n = 0;
  while (n < 80 && screen.At(n + 1, row) != kUnwritten) ++n;
  for (int col = n + 1; col <= 80; ++col)
    EXPECT_EQ(screen.At(col, row), kUnwritten) << "gap at column " << col << ", row " << row;
  return n;
}

TEST(SplashImage, WritesOnlyRows8To14) {
  const Screen screen = Drawn(SplashImage(), 160);
  for (int row = 1; row <= 25; ++row) {
    const int written = WrittenPrefix(screen, row);
    if (row < 8 || row > 14) {
      EXPECT_EQ(written, 0) << row;
    } else {
      EXPECT_GE(written, 40) << row;
    }
    EXPECT_LE(written, 60) << row;
  }
}

TEST(SplashImage, LogoPresentsAndName) {
  const Screen screen = Drawn(SplashImage(), 160);
  ExpectFrame(screen, Rect{19, 8, 60, 12}, kSingle, 0x0C);
  // The same logo art as the information screens, one column further left.
  const Screen help = Drawn(MainHelpImage(), 160);
  for (int row = 0; row <= 3; ++row)
    for (int col = 0; col < 42; ++col)
      EXPECT_EQ(screen.At(19 + col, 8 + row), help.At(20 + col, 3 + row)) << col << "," << row;

  int squares = 0;
  std::string word;
  for (int col = 19; col <= 60; ++col) {
    const Cell cell = screen.At(col, 13);
    if (cell.ch == 0xFE) {
      EXPECT_EQ(cell.attr, 0x02);
      ++squares;
    } else if (cell.ch != ' ') {
      EXPECT_EQ(cell.attr, 0x0A);
      word += static_cast<char>(cell.ch);
    }
  }
  EXPECT_EQ(word, "presents");
  EXPECT_GE(squares, 20);

  const std::string name = Letters(screen, 14, 1, WrittenPrefix(screen, 14));
  EXPECT_EQ(name, "\x10QUiLLAR1.0\x11");
  EXPECT_GE(DistinctAttrs(screen, 14, 19, 60), 3u);
}

TEST(MembersImage, OnlyTextCellsOfRows3To20InWhite) {
  const Screen screen = Drawn(MembersImage(), 160);
  int empty_rows = 0;
  for (int row = 1; row <= 25; ++row) {
    const int written = WrittenPrefix(screen, row);
    if (row < 3 || row > 20) { EXPECT_EQ(written, 0) << row; }
    if (row >= 3 && row <= 20 && written == 0) ++empty_rows;
    if (written > 0) { EXPECT_NE(screen.At(written, row).ch, ' ') << "trailing blank on " << row; }
    for (int col = 1; col <= written; ++col) EXPECT_EQ(screen.At(col, row).attr, 0x0F);
  }
  EXPECT_GT(empty_rows, 0);
  EXPECT_GT(WrittenPrefix(screen, 3), 0);
  EXPECT_GT(WrittenPrefix(screen, 20), 0);
}

// Byte-level properties every stored image shares.
struct Scan {
  int next_rows = 0;
  bool colours_before_first_character = false;
  size_t end_of_drawing = 0;  // after the last character or run
};

Scan ScanCodes(std::span<const uint8_t> data) {
  Scan scan;
  bool foreground = false, background = false, drawn = false;
  for (size_t i = 0; i < data.size(); ++i) {
    const uint8_t b = data[i];
    if (b >= 0x20 || b == 0x19 || b == 0x1A) {
      if (!drawn) scan.colours_before_first_character = foreground && background;
      drawn = true;
      i += b == 0x19 ? 1 : b == 0x1A ? 2 : 0;
      scan.end_of_drawing = i + 1;
    } else if (b <= 0x0F) {
      foreground = true;
    } else if (b <= 0x17) {
      background = true;
    } else if (b == 0x18) {
      ++scan.next_rows;
    }
  }
  return scan;
}

struct Stored {
  const char* name;
  std::span<const uint8_t> (*image)();
  size_t offset;
};

class EveryImage : public ::testing::TestWithParam<Stored> {};

TEST_P(EveryImage, FiftyNextRowsColoursFirstAndSilentTail) {
  const auto image = GetParam().image();
  const Scan scan = ScanCodes(image);
  EXPECT_EQ(scan.next_rows, 50);
  EXPECT_TRUE(scan.colours_before_first_character);
  ASSERT_LT(scan.end_of_drawing, image.size());
  for (size_t i = scan.end_of_drawing; i < image.size(); ++i) EXPECT_EQ(image[i], 0x18);
  Screen whole = Drawn(image, GetParam().offset);
  Screen head;
  head.Fill(Rect{}, kUnwritten);
  DrawPackedImage(head, image, scan.end_of_drawing, GetParam().offset);
  EXPECT_TRUE(std::equal(whole.Cells().begin(), whole.Cells().end(), head.Cells().begin()))
      << "the trailing next-row codes wrote something";
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, EveryImage,
    ::testing::Values(Stored{"MainScreenImage", MainScreenImage, 0},
                      Stored{"DescriptionScreenImage", DescriptionScreenImage, 0},
                      Stored{"MainHelpImage", MainHelpImage, 160},
                      Stored{"DescriptionHelpImage", DescriptionHelpImage, 160},
                      Stored{"InfoImage", InfoImage, 160}, Stored{"SplashImage", SplashImage, 160},
                      Stored{"GreetingsImage", GreetingsImage, 160},
                      Stored{"MembersImage", MembersImage, 160}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zipnav::test
