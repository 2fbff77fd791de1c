#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "platform/keyboard/keys.h"
#include "tests/support/session.h"
#include "ui/images.h"
#include "ui/packed_image.h"

namespace zipnav::test {
namespace {

constexpr uint16_t kKeyY = 0x1559, kKeyN = 0x314E, kKeyA = 0x1E61;

// The state of a session that took the keys and now waits for the next.
struct Waiting {
  std::vector<Cell> cells;
  int clicks = 0;
  int cursor_col = 0, cursor_row = 0;
};

Waiting RunUntilWaiting(Session& s, const std::vector<uint16_t>& keys) {
  for (uint16_t k : keys) s.h.keyboard.Press(k);
  EXPECT_EQ(s.Run(), std::nullopt);
  return {s.h.screen.SaveAll().cells, s.h.speaker.Clicks(), s.h.screen.CursorCol(),
          s.h.screen.CursorRow()};
}

Waiting AtFirstKey() {
  Session s;
  return RunUntilWaiting(s, {});
}

TEST(MainLoop, StartUpDrawsThePanelWithAYellowFrameAndWaits) {
  Session s;
  const Waiting w = RunUntilWaiting(s, {});
  EXPECT_TRUE(s.h.console.full_screen);
  EXPECT_EQ(s.h.screen.At(5, 3), (Cell{0xD5, 0x0E}));
  EXPECT_EQ(s.h.screen.At(36, 23), (Cell{0xBE, 0x0E}));
  EXPECT_EQ(w.clicks, 1);  // the start-up click

  // The main screen image is under everything start-up adds (the key reference box on the
  // right half is its own).
  Screen image;
  DrawPackedImage(image, MainScreenImage(), MainScreenImage().size(), 0);
  for (int row = 2; row <= 10; ++row)
    EXPECT_EQ(RowText(s.h.screen, row, 38, 43), RowText(image, row, 38, 43)) << "row " << row;
}

TEST(MainLoop, EscThenNoLeavesEveryCellAsBefore) {
  const Waiting before = AtFirstKey();
  for (const auto& keys : std::vector<std::vector<uint16_t>>{
           {key::kEsc, kKeyN}, {key::kEsc, 0x316E /*n*/},
           {key::kEsc, kKeyN, key::kEsc, kKeyN, key::kEsc, kKeyN}}) {
    Session s;
    const Waiting after = RunUntilWaiting(s, keys);
    EXPECT_EQ(after.cells, before.cells);
    EXPECT_EQ(after.cursor_col, before.cursor_col);
    EXPECT_EQ(after.cursor_row, before.cursor_row);
    // Per round: the loop's click, the answer's, the popup's close.
    EXPECT_EQ(after.clicks - before.clicks, 3 * static_cast<int>(keys.size() / 2));
  }
}

TEST(MainLoop, ExitQuestionWaitsForYOrNAndClicksOtherKeys) {
  Session s;
  const Waiting w = RunUntilWaiting(s, {key::kEsc, kKeyA, key::kEnter, key::kF1});
  EXPECT_EQ(RowText(s.h.screen, 14, 29, 23), " Are You Sure (Y/N) ?  ");
  EXPECT_EQ(RowText(s.h.screen, 13, 34, 12), "Exit Program");
  EXPECT_EQ(s.h.screen.At(29, 14).attr, 0x4F);
  EXPECT_EQ(w.cursor_col, 50);
  EXPECT_EQ(w.cursor_row, 14);
  EXPECT_EQ(s.h.screen.GetCursorShape(), CursorShape::Normal);
  EXPECT_EQ(w.clicks, 1 + 1 + 4);  // start-up, Esc, a, Enter, F1 as two characters
}

TEST(MainLoop, EscThenYesEndsInTheStartDirectoryWithTheWorkFileGone) {
  Session s;
  WriteFile(s.h.drive_c() / "FILE_ID.DIZ", "left from a session\r\n");
  s.h.keyboard.Press(key::kEsc);
  s.h.keyboard.Press(kKeyY);
  EXPECT_EQ(s.Run(), 0);
  EXPECT_FALSE(fs::exists(s.h.drive_c() / "FILE_ID.DIZ"));
  EXPECT_EQ(s.h.dos->CurrentDir(), "C:\\FILES");
  for (const Cell& cell : s.h.screen.Cells()) ASSERT_EQ(cell, (Cell{' ', 0x0E}));
  EXPECT_EQ(s.h.screen.CursorCol(), 1);
  EXPECT_EQ(s.h.screen.CursorRow(), 1);
  EXPECT_EQ(s.h.screen.GetCursorShape(), CursorShape::Normal);
  EXPECT_FALSE(s.h.console.full_screen);
}

// A run that ended during F4 (killed, or its terminal closed) leaves the packing copy, the
// work file and what pkzip was writing beside the copy; the next start removes them all, but
// not a work file whose writer still runs.
TEST(MainLoop, StartRemovesWhatAnInterruptedRepackLeftOnDriveC) {
  Session s;
  const fs::path c = s.h.drive_c();
  RunUntilWaiting(s, {});  // the run that ends early, its files made after it began
  const char* left[] = {"ZIPNAV.$$$", "FILE_ID.DIZ", ".ZIPNAV.$$$.pk7ffffff0",
                        ".ZIPNAV.$$$.pk7ffffff1.Ab3xYz"};
  for (const char* name : left) WriteFile(c / name, "left by a run that ended early");
  const char* kept[] = {".ZIPNAV.$$$.pk00000001", ".ZIPNAV.$$$.pkmine"};  // pid 1 runs
  for (const char* name : kept) WriteFile(c / name, "not ours to remove");
  RunUntilWaiting(s, {});
  for (const char* name : left) EXPECT_FALSE(fs::exists(c / name)) << name;
  for (const char* name : kept) EXPECT_TRUE(fs::exists(c / name)) << name;
}

TEST(MainLoop, EscThenYesWithoutAWorkFileRunsNothing) {
  Session s;
  s.h.keyboard.Press(key::kEsc);
  s.h.keyboard.Press(0x1579 /*y*/);
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(s.h.console.suspends, 0);
}

TEST(MainLoop, BoundKeysWithoutAHandlerClickOnceAndChangeNothing) {
  const Waiting before = AtFirstKey();
  for (uint16_t k : {key::kF10}) {  // and those whose handlers are still to come
    Session s;
    const Waiting after = RunUntilWaiting(s, {k});
    EXPECT_EQ(after.cells, before.cells);
    EXPECT_EQ(after.clicks - before.clicks, 1);
  }
}

TEST(MainLoop, UnboundKeysDoNotClick) {
  const Waiting before = AtFirstKey();
  Session s;
  const Waiting after = RunUntilWaiting(s, {0x1071 /*q*/, 0x8500 /*F11*/, 0x5E00 /*Ctrl+F1*/});
  EXPECT_EQ(after.clicks, before.clicks);
  EXPECT_EQ(after.cells, before.cells);
}

TEST(MainLoop, AltHShowsTheHiddenHelpUntilAKey) {
  const Waiting before = AtFirstKey();
  {
    Session s;
    RunUntilWaiting(s, {key::kAltH});
    EXPECT_EQ(RowText(s.h.screen, 11, 34, 12), "Secret Help!");
    EXPECT_EQ(RowText(s.h.screen, 12, 27, 27), "ALT+A - Add file to ZIP    ");
  }
  Session s;
  const Waiting after = RunUntilWaiting(s, {key::kAltH, kKeyA});
  EXPECT_EQ(after.cells, before.cells);
  // The loop's click, then the key's and the close's.
  EXPECT_EQ(after.clicks - before.clicks, 3);
}

// The keyboard of a terminal that has closed under the program.
class ClosedKeyboard : public Keyboard {
 public:
  uint16_t Read(KeyMode) override { throw ConsoleEnd{1}; }
  bool KeyPressed() override { return false; }
};

TEST(MainLoop, AConsoleThatEndsEndsTheRunThroughItsWayOut) {
  Session s;
  const Platform& h = s.h.platform();
  ClosedKeyboard closed;
  Platform platform{h.dos, h.screen, closed, h.speaker, h.console};
  EXPECT_EQ(RunProgram(platform, {"-n"}), 1);
  EXPECT_FALSE(s.h.console.full_screen) << "the terminal is given back";
  EXPECT_TRUE(h.dos.LockDriveC().ok()) << "drive C is free again";
}

bool PanelDrawn(const Screen& screen) { return screen.At(5, 3) == (Cell{0xD5, 0x0E}); }

TEST(MainLoop, TheSplashWaitsForAKeyUnlessDashNComesFirst) {
  struct Case {
    std::vector<std::string> args;
    bool splash;
  };
  const Case cases[] = {{{}, true},      {{"-N"}, true},       {{"-n"}, false},
                        {{"-n", "-v"}, false}, {{"x", "-n"}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no argument" : c.args.front());
    Session s;
    EXPECT_EQ(s.Run(c.args), std::nullopt);
    EXPECT_EQ(PanelDrawn(s.h.screen), !c.splash);
    if (!c.splash) continue;
    EXPECT_EQ(s.h.screen.GetCursorShape(), CursorShape::Hidden);
    Session after_key;
    after_key.h.keyboard.Press(0x1E61);
    EXPECT_EQ(after_key.Run(c.args), std::nullopt);
    EXPECT_TRUE(PanelDrawn(after_key.h.screen));
    EXPECT_EQ(after_key.h.keyboard.waits(), 2);
  }
}

TEST(MainLoop, F1AndF8ShowTheirScreensAndGiveTheMainScreenBack) {
  const Waiting before = AtFirstKey();
  for (uint16_t k : {key::kF1, key::kF8}) {
    {
      Session s;
      const Waiting showing = RunUntilWaiting(s, {k});
      EXPECT_NE(showing.cells, before.cells);
    }
    Session s;
    const Waiting after = RunUntilWaiting(s, {k, 0x1E61});
    EXPECT_EQ(after.cells, before.cells);
    EXPECT_EQ(after.clicks - before.clicks, 2);  // the loop's, then the screen's own
  }
}

}  // namespace
}  // namespace zipnav::test
