// The main screen image as a user's terminal shows it: the real binary in a pseudo-terminal
// read back through libvterm, box characters and colours where the image puts them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/support/headless.h"

namespace zipnav::e2e {
namespace {

struct Expected {
  int col, row;
  char32_t ch;
  uint8_t attr;
};

TEST(MainScreenInTerminal, BoxesShadowsAndColours) {
  ASSERT_TRUE(std::filesystem::exists(BinPath("zipnav"))) << "build the zipnav target first";
  test::TempDir drive;
  ASSERT_TRUE(test::SeedBuiltDriveC(drive.path()));
  PtyTerminal term(Options{{BinPath("zipnav"), "-n"},
                           {{"ZIPNAV_DRIVES", "C=" + drive.path().string()},
                            {"ZIPNAV_SOUND", "off"},
                            {"TERM", "xterm-256color"}},
                           drive.path().string()});
  ASSERT_TRUE(term.WaitForText("Keyboard Reference.")) << term.ScreenText();
  term.Drain();

  const Expected cells[] = {
      {1, 2, U'▒', 0x78},   {80, 24, U'▒', 0x78}, {39, 12, U'▒', 0x78},  // background
      {41, 3, U'╔', 0x1E},  {76, 3, U'╗', 0x1E},  {41, 21, U'╚', 0x1E}, {76, 21, U'╝', 0x1E},
      {77, 4, U'▒', 0x08},  {78, 21, U'▒', 0x08}, {42, 22, U'▒', 0x08},  // key box shadow
      {37, 4, U'▒', 0x08},  {38, 23, U'▒', 0x08}, {7, 24, U'▒', 0x08},   // panel shadow
      {43, 5, U'┬', 0x1A},  {43, 7, U'┴', 0x1A},  {44, 6, U'◄', 0x1E},  {45, 6, U'┘', 0x1E},
      {44, 8, U'ƒ', 0x1E},  {47, 8, U'»', 0x1A},  {49, 8, U'H', 0x1F},
      {54, 12, U'[', 0x1C}, {58, 12, U']', 0x1C}, {74, 13, U']', 0x1C}, {69, 14, U']', 0x1C},
      {24, 1, U'─', 0x1C},  {26, 1, U'■', 0x1C},  {43, 1, U'─', 0x1C},  {1, 1, U' ', 0x1A},
      {34, 25, U'─', 0x1C}, {78, 25, U'■', 0x1C}, {33, 25, U' ', 0x18},
  };
  for (const Expected& e : cells) {
    const CellView cell = term.Cell(e.col, e.row);
    EXPECT_EQ(cell.ch, e.ch) << "column " << e.col << ", row " << e.row;
    EXPECT_EQ(cell.Attr(), e.attr) << "column " << e.col << ", row " << e.row;
  }
  EXPECT_NE(term.RowText(1).find("QUiLLAR v1"), std::string::npos) << term.RowText(1);
  EXPECT_NE(term.RowText(16).find("=■VEXOR■= Members Only!!"), std::string::npos);
  // The toggle words are there in one of their two colours.
  for (int col = 55; col <= 57; ++col) {
    const uint8_t attr = term.Cell(col, 12).Attr();
    EXPECT_TRUE(attr == 0x19 || attr == 0x1F) << col;
  }
}

}  // namespace
}  // namespace zipnav::e2e
