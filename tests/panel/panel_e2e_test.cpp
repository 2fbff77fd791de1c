// The panel in the real program and a real terminal: frame, header, colours, highlight and
// marker where the user sees them, and the toggles' labels following F5, F6 and F7.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/support/headless.h"

namespace zipnav::e2e {
namespace {

namespace fs = std::filesystem;

class PanelInTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(BinPath("zipnav"))) << "build the zipnav target first";
    ASSERT_TRUE(test::SeedBuiltDriveC(drive.path()));
    drive.Write("FILES/A.ZIP", "");
    drive.Write("FILES/B.ZIP", std::string(2000, 'x'));
    drive.Write("FILES/NOTES.TXT", "");
    fs::create_directories(drive.path() / "FILES" / "SUB");
  }

  PtyTerminal Start() {
    return PtyTerminal(Options{{BinPath("zipnav"), "-n"},
                               {{"ZIPNAV_DRIVES", "C=" + drive.path().string()},
                                {"ZIPNAV_SOUND", "off"},
                                {"TERM", "xterm-256color"}},
                               (drive.path() / "FILES").string(),
                               80,
                               25});
  }

  static bool RowHas(const PtyTerminal& term, int row, int col, std::u32string_view text,
                     uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i) {
      const CellView cell = term.Cell(col + static_cast<int>(i), row);
      if (cell.ch != text[i] || cell.Attr() != attr) return false;
    }
    return true;
  }

  test::TempDir drive;
};

TEST_F(PanelInTerminal, FrameHeaderHighlightMarkerAndToggles) {
  PtyTerminal term = Start();
  ASSERT_TRUE(
      term.WaitFor([&] { return term.Cell(36, 23).ch == U'╛' && term.Contains("Free Space:"); }));
  term.Drain();
  // Yellow frame, the header in bright white, centred over the interior.
  EXPECT_EQ(term.Cell(5, 3).ch, U'╒');
  EXPECT_EQ(term.Cell(5, 3).Attr(), 0x0E);
  EXPECT_EQ(term.Cell(36, 12).ch, U'│');
  EXPECT_TRUE(RowHas(term, 3, 13, U" C:\\FILES\\*.ZIP ", 0x0F)) << term.RowText(3);
  // "..", then the first archive under the bar, then the next file, then SUB.
  EXPECT_TRUE(RowHas(term, 4, 7, U"..", 0x0B)) << term.RowText(4);
  EXPECT_TRUE(RowHas(term, 5, 6, U" a.zip", 0x7A)) << term.RowText(5);
  EXPECT_TRUE(RowHas(term, 6, 6, U" b.zip            2k", 0x0A)) << term.RowText(6);
  EXPECT_TRUE(RowHas(term, 7, 6, U" sub           <dir>", 0x0B)) << term.RowText(7);
  EXPECT_FALSE(term.Contains("notes.txt"));

  term.Send(Encode(Terminal::kXterm, Key::kDown));
  term.Send(" ");
  ASSERT_TRUE(term.WaitFor([&] { return term.Cell(6, 6).ch == U'►'; }));
  EXPECT_EQ(term.Cell(6, 6).Attr(), 0x7A);
  EXPECT_EQ(term.Cell(6, 5).Attr(), 0x0A);

  // F5: all files, its label bright; F6: size order; F7: drives on.
  term.Send(Encode(Terminal::kXterm, Key::kF5));
  ASSERT_TRUE(term.WaitForText("notes.txt"));
  term.Send(Encode(Terminal::kXterm, Key::kF6));
  term.Send(Encode(Terminal::kXterm, Key::kF7));
  ASSERT_TRUE(term.WaitFor([&] { return term.Cell(62, 14).Attr() == 0x1F; }));
  term.Drain();
  EXPECT_TRUE(RowHas(term, 12, 55, U"*.*", 0x1F));
  EXPECT_TRUE(RowHas(term, 12, 60, U"*.Archive", 0x19));
  EXPECT_TRUE(RowHas(term, 13, 58, U"Name", 0x19));
  EXPECT_TRUE(RowHas(term, 13, 64, U"Size", 0x1F));
  EXPECT_TRUE(RowHas(term, 14, 66, U"Off", 0x19));
  EXPECT_TRUE(RowHas(term, 3, 14, U" C:\\FILES\\*.* ", 0x0F)) << term.RowText(3);

  term.Send(Encode(Terminal::kXterm, Key::kEsc));
  // y only once Esc was taken alone: within the Esc delay the two would make Alt+Y.
  ASSERT_TRUE(term.WaitForText("Are You Sure (Y/N) ?")) << term.ScreenText();
  term.Send("y");
  EXPECT_EQ(term.WaitExit(), 0);
}

}  // namespace
}  // namespace zipnav::e2e
