// The real binary in terminals of today's sizes: 80x24 and 80x23 (24 or 23 rows of the
// screen, the edge row in use kept), 100x40 (the screen centred), too small (a notice that Esc ends), and tmux
// panes of both sizes over an upload area of 100,000 archives.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/support/headless.h"
#include "tests/support/tmux.h"

namespace zipnav::e2e {
namespace {

namespace fs = std::filesystem;

class ScreenSizes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::SeedBuiltDriveC(drive_.path()));
    const fs::path files = drive_.path() / "FILES";
    drive_.Write("FILES/FILE_ID.DIZ", "A good archive.\r\n");
    drive_.Write("FILES/README.TXT", "Read me.\r\n");
    const std::string zip = "cd '" + files.string() + "' && zip -q GOOD.ZIP FILE_ID.DIZ README.TXT && rm FILE_ID.DIZ README.TXT";
    ASSERT_EQ(std::system(zip.c_str()), 0) << "Info-ZIP zip is needed";
  }

  Options Start(int cols, int rows) const {
    return Options{{BinPath("zipnav"), "-n"},
                   {{"ZIPNAV_DRIVES", "C=" + drive_.path().string()}, {"ZIPNAV_SOUND", "off"}},
                   (drive_.path() / "FILES").string(),
                   cols,
                   rows};
  }

  static void Press(PtyTerminal& term, Key key) {
    term.Send(Encode(Terminal::kXterm, key));
  }

  test::TempDir drive_;
};

bool RowHas(const PtyTerminal& term, int row, std::string_view text) {
  return term.RowText(row).find(text) != std::string::npos;
}

// 80x24: the main screen gives up its title row, the viewer and the description screen
// their last row, so every line in use stays; popups show whole.
TEST_F(ScreenSizes, EightyByTwentyFourKeepsTheRowsInUse) {
  PtyTerminal term(Start(80, 24));
  // Screen row 2 on the terminal's first: the title scrolled away, the panel one row up.
  ASSERT_TRUE(term.WaitFor([&] {
    return RowHas(term, 24, "Free Space:") && term.Contains("good.zip") &&
           RowHas(term, 2, "C:\\FILES\\*.ZIP");
  })) << term.ScreenText();
  EXPECT_FALSE(term.Contains("QUiLLAR v1")) << term.ScreenText();
  EXPECT_TRUE(RowHas(term, 2, "C:\\FILES\\*.ZIP")) << term.ScreenText();
  EXPECT_EQ(term.Cell(7, 4).Attr(), 0x7A) << term.ScreenText();  // the bar on good.zip
  EXPECT_EQ(term.RowText(24).find("***"), std::string::npos) << term.RowText(24);
  EXPECT_EQ(term.Cell(3, 24).Attr(), 0x1B);

  // F2: the result popup whole, then the main screen as it was.
  Press(term, Key::kF2);
  ASSERT_TRUE(term.WaitForText("No Errors in ZIP !")) << term.ScreenText();
  term.Send(" ");
  ASSERT_TRUE(term.WaitFor([&] { return !term.Contains("No Errors"); })) << term.ScreenText();

  // F3: the listing's status line is row 1, so the view moves up; back, it moves down.
  Press(term, Key::kF3);
  ASSERT_TRUE(term.WaitFor([&] { return RowHas(term, 1, "Line") && term.Contains("README.TXT"); }))
      << term.ScreenText();
  Press(term, Key::kEsc);
  ASSERT_TRUE(term.WaitFor([&] { return RowHas(term, 24, "Free Space:"); })) << term.ScreenText();
  EXPECT_TRUE(RowHas(term, 2, "C:\\FILES\\*.ZIP")) << term.ScreenText();

  // The description screen: its name and mode on row 1 stay, the credits row goes.
  Press(term, Key::kEnter);
  ASSERT_TRUE(term.WaitFor([&] { return RowHas(term, 1, "[GOOD.ZIP]") && term.Contains("A good archive."); }))
      << term.ScreenText();
  EXPECT_FALSE(term.Contains("VEXED INKWELL")) << term.ScreenText();
  Press(term, Key::kEsc);
  ASSERT_TRUE(term.WaitFor([&] { return RowHas(term, 24, "Free Space:"); })) << term.ScreenText();

  Press(term, Key::kEsc);
  ASSERT_TRUE(term.WaitForText("Are You Sure (Y/N) ?")) << term.ScreenText();
  term.Send("y");
  EXPECT_EQ(term.WaitExit(), 0);
}

// 80x23 (tmux's status line in an 80x24 window): the main screen gives up its title and the
// shade row under it, the viewer and the description screen their last two rows; every line
// in use, prompt and popup stays whole.
TEST_F(ScreenSizes, EightyByTwentyThreeKeepsTheRowsInUseAndEveryPopupWhole) {
  PtyTerminal term(Start(80, 23));
  // Screen row 3 on the terminal's first.
  ASSERT_TRUE(term.WaitFor([&] {
    return RowHas(term, 23, "Free Space:") && term.Contains("good.zip") &&
           RowHas(term, 1, "C:\\FILES\\*.ZIP");
  })) << term.ScreenText();
  EXPECT_FALSE(term.Contains("QUiLLAR v1")) << term.ScreenText();
  EXPECT_TRUE(RowHas(term, 1, "C:\\FILES\\*.ZIP")) << term.ScreenText();
  EXPECT_EQ(term.Cell(7, 3).Attr(), 0x7A) << term.ScreenText();  // the bar on good.zip
  EXPECT_EQ(term.Cell(3, 23).Attr(), 0x1B);

  // Popups whole, top and bottom frame: the secret help (screen rows 11-21) and F2's result.
  term.Send(AltChar('h'));
  ASSERT_TRUE(term.WaitForText("ALT+V - View Int Text File")) << term.ScreenText();
  EXPECT_TRUE(RowHas(term, 9, "Secret Help!")) << term.ScreenText();
  EXPECT_TRUE(RowHas(term, 19, "╘")) << term.ScreenText();
  term.Send(" ");
  ASSERT_TRUE(term.WaitFor([&] { return !term.Contains("Secret Help!"); })) << term.ScreenText();
  Press(term, Key::kF2);
  ASSERT_TRUE(term.WaitForText("No Errors in ZIP !")) << term.ScreenText();
  term.Send(" ");
  ASSERT_TRUE(term.WaitFor([&] { return !term.Contains("No Errors"); })) << term.ScreenText();

  // F4 on the one archive: its popup down to the key prompt on screen row 16.
  Press(term, Key::kF4);
  ASSERT_TRUE(term.WaitForText("Press ANY KEY to Continue")) << term.ScreenText();
  EXPECT_TRUE(RowHas(term, 7, "Maximizing")) << term.ScreenText();
  EXPECT_TRUE(RowHas(term, 14, "Press ANY KEY to Continue")) << term.ScreenText();
  term.Send(" ");
  ASSERT_TRUE(term.WaitFor([&] { return !term.Contains("Press ANY KEY"); })) << term.ScreenText();

  // F3: the status line on row 1 and the search prompt on row 2 show.
  Press(term, Key::kF3);
  ASSERT_TRUE(term.WaitFor([&] { return RowHas(term, 1, "Line") && term.Contains("README.TXT"); }))
      << term.ScreenText();
  term.Send(CtrlChar('q') + CtrlChar('f'));
  ASSERT_TRUE(term.WaitFor([&] { return RowHas(term, 2, "Search"); })) << term.ScreenText();
  Press(term, Key::kEsc);
  ASSERT_TRUE(term.WaitFor([&] { return !RowHas(term, 2, "Search"); })) << term.ScreenText();
  Press(term, Key::kEsc);
  ASSERT_TRUE(term.WaitFor([&] { return RowHas(term, 23, "Free Space:"); })) << term.ScreenText();

  // The description screen: its name on row 1, the whole text area, the ID popup.
  Press(term, Key::kEnter);
  // The frame whole, down to the text area's bottom frame on the last row.
  ASSERT_TRUE(term.WaitFor([&] {
    return RowHas(term, 1, "[GOOD.ZIP]") && RowHas(term, 6, "A good archive.") && RowHas(term, 23, "╚");
  })) << term.ScreenText();
  Press(term, Key::kF6);
  ASSERT_TRUE(term.WaitForText("Enter New ID String")) << term.ScreenText();
  EXPECT_TRUE(RowHas(term, 13, "Enter New ID String")) << term.ScreenText();
  Press(term, Key::kEnter);
  ASSERT_TRUE(term.WaitFor([&] { return !term.Contains("Enter New ID String"); })) << term.ScreenText();
  Press(term, Key::kEsc);
  ASSERT_TRUE(term.WaitFor([&] { return RowHas(term, 23, "Free Space:"); })) << term.ScreenText();

  Press(term, Key::kEsc);
  ASSERT_TRUE(term.WaitForText("Are You Sure (Y/N) ?")) << term.ScreenText();
  term.Send("y");
  EXPECT_EQ(term.WaitExit(), 0);
}

// tmux with its defaults in an 80x24 terminal: its status line leaves the program a pane of
// 80x23, and the program runs in it.
TEST_F(ScreenSizes, TmuxInAnEightyByTwentyFourTerminal) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  const std::string socket = "zipnav-pane-" + std::to_string(getpid());
  const std::string program = "ZIPNAV_SOUND=off ZIPNAV_DRIVES='C=" + drive_.path().string() + "' " +
                              BinPath("zipnav") + " -n";
  PtyTerminal term(Options{{"/bin/sh", "-c", "exec tmux -L " + socket + " -f /dev/null new-session \"" + program + "\""},
                           {},
                           (drive_.path() / "FILES").string(),
                           80,
                           24});
  ASSERT_TRUE(term.WaitFor([&] { return RowHas(term, 23, "Free Space:") && term.Contains("good.zip"); },
                           std::chrono::seconds(15)))
      << term.ScreenText();
  EXPECT_FALSE(term.Contains("needs a screen")) << term.ScreenText();
  Press(term, Key::kF2);
  EXPECT_TRUE(term.WaitForText("No Errors in ZIP !")) << term.ScreenText();
  std::system(("tmux -L " + socket + " kill-server 2>/dev/null").c_str());
}

// 100x40: the whole 80x25 screen, centred, with nothing around it.
TEST_F(ScreenSizes, LargerTerminalsShowTheScreenCentred) {
  PtyTerminal term(Start(100, 40));
  ASSERT_TRUE(term.WaitFor([&] {
    return RowHas(term, 32, "Free Space:") && term.Contains("good.zip") && RowHas(term, 8, "QUiLLAR v1");
  })) << term.ScreenText();
  EXPECT_EQ(term.Cell(11, 9).ch, U'▒');
  EXPECT_EQ(term.Cell(10, 9).ch, U' ');
  EXPECT_EQ(term.Cell(91, 9).ch, U' ');
  EXPECT_EQ(term.RowText(7), std::string(100, ' '));
  EXPECT_EQ(term.RowText(33), std::string(100, ' '));
  EXPECT_EQ(term.Cell(11 + 4, 7 + 3).ch, U'╒');  // the panel frame at screen (5, 3)
  EXPECT_EQ(term.Cell(13, 32).Attr(), 0x1B);    // "Free Space:" at screen (3, 25)
  Press(term, Key::kEsc);
  ASSERT_TRUE(term.WaitForText("Are You Sure (Y/N) ?")) << term.ScreenText();
  term.Send("y");
  EXPECT_EQ(term.WaitExit(), 0);
}

// Too small: the notice, keys not kept for later, Esc ends the program at once.
TEST_F(ScreenSizes, TooSmallShowsANoticeThatEscEnds) {
  PtyTerminal term(Start(70, 20));
  ASSERT_TRUE(term.WaitForText("QUiLLAR needs a screen of 80x23 or more; this one is 70x20."))
      << term.ScreenText();
  Press(term, Key::kF5);  // dropped, not replayed after a resize
  term.Drain();
  Press(term, Key::kEsc);
  EXPECT_EQ(term.WaitExit(), 0);
}

// tmux panes of 80x24, 80x23 and 100x40 over 100,000 archives: End reaches the last of them.
TEST_F(ScreenSizes, TmuxPanesOverOneHundredThousandArchives) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  const fs::path area = drive_.path() / "AREA";
  fs::create_directories(area);
  char name[16];
  for (int i = 0; i < 100'000; ++i) {
    std::snprintf(name, sizeof name, "U%07d.ZIP", i);
    std::ofstream(area / name);
  }
  struct Pane {
    int cols, rows;
  };
  for (const Pane pane : {Pane{80, 24}, Pane{80, 23}, Pane{100, 40}}) {
    // A server of its own for each pane: the last one may still be going away when the next
    // starts, and a client that reaches a dying server fails.
    test::TmuxPane tmux(area, "ZIPNAV_SOUND=off ZIPNAV_DRIVES='C=" + drive_.path().string() +
                                  "' " + BinPath("zipnav") + " -n",
                        pane.cols, pane.rows);
    ASSERT_TRUE(tmux.started());
    EXPECT_TRUE(tmux.WaitFor("u0000000.zip")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("Free Space:"), std::string::npos) << tmux.screen();
    tmux.Keys({"End"});
    EXPECT_TRUE(tmux.WaitFor("u0099999.zip")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("Free Space:"), std::string::npos) << tmux.screen();
    tmux.KeysOneByOne({"Escape"});
    tmux.Keys({"y"});
  }
}

}  // namespace
}  // namespace zipnav::e2e
