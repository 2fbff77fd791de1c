// The real zipnav binary on a seeded drive C, in a pseudo-terminal and in tmux.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/e2e/harness.h"
#include "tests/support/headless.h"
#include "tests/support/tmux.h"

namespace zipnav::e2e {
namespace {

class RealProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::SeedBuiltDriveC(drive_.path()));
    drive_.Write("FILES/FIRST.ZIP", "not really a zip");
    drive_.Write("FILES/NOTES.TXT", "plain text");
  }

  Options Start() const {
    return Options{{BinPath("zipnav"), "-n"},
                   {{"ZIPNAV_DRIVES", "C=" + drive_.path().string()}, {"ZIPNAV_SOUND", "off"}},
                   (drive_.path() / "FILES").string()};
  }

  test::TempDir drive_;
};

TEST_F(RealProgram, ShowsTheMainScreenAndLeavesOnEscThenY) {
  PtyTerminal term(Start());
  ASSERT_TRUE(term.WaitForText("Keyboard Reference.")) << term.ScreenText();
  ASSERT_TRUE(term.WaitForText("first.zip")) << term.ScreenText();
  // The panel header names the directory and the first mask, in bright white on black.
  EXPECT_NE(term.RowText(3).find("C:\\FILES\\*.ZIP"), std::string::npos) << term.ScreenText();
  // The key reference box: yellow on blue frame, bright white on blue heading.
  EXPECT_EQ(term.Cell(41, 3).ch, U'╔');
  EXPECT_EQ(term.Cell(41, 3).Attr(), 0x1E);
  EXPECT_EQ(term.Cell(49, 4).Attr(), 0x1F);
  // ".." first in bright cyan; the highlight bar on the first file, bright green on grey.
  EXPECT_EQ(term.Cell(7, 4).Attr(), 0x0B) << term.ScreenText();
  EXPECT_EQ(term.Cell(7, 5).Attr(), 0x7A) << term.ScreenText();

  term.Send(Encode(Terminal::kXterm, Key::kEsc));
  ASSERT_TRUE(term.WaitForText("Are You Sure (Y/N) ?")) << term.ScreenText();
  term.Send("y");
  EXPECT_EQ(term.WaitExit(), 0);
}

// Ctrl+Z is a key of the panel (a line down, as Ctrl+X), not a stop: the terminal is raw.
TEST_F(RealProgram, CtrlZMovesThePanelDownAndStopsNothing) {
  drive_.Write("FILES/SECOND.ZIP", "nor this");
  PtyTerminal term(Start());
  ASSERT_TRUE(term.WaitForText("first.zip")) << term.ScreenText();
  term.Send(CtrlChar('z'));
  EXPECT_TRUE(term.WaitFor([&] { return term.Cell(7, 6).Attr() == 0x7A; })) << term.ScreenText();
  term.Send(Encode(Terminal::kXterm, Key::kEsc));
  ASSERT_TRUE(term.WaitForText("Are You Sure (Y/N) ?")) << term.ScreenText();
  term.Send("y");
  EXPECT_EQ(term.WaitExit(), 0);
}

// A default xterm (TERM=xterm, no COLORTERM) is asked whether it takes 24-bit colour, and
// libvterm, like xterm, keeps the probe colour: the exact VGA colours go out. The Linux
// console is asked nothing and keeps its palette, which is VGA's.
TEST_F(RealProgram, ColoursAreExactVgaWhereTheTerminalSaysItTakesThem) {
  for (const auto& [term_name, rgb] : {std::pair{"xterm", true}, std::pair{"linux", false}}) {
    SCOPED_TRACE(term_name);
    Options options = Start();
    options.env.push_back({"TERM", term_name});
    PtyTerminal term(options);
    ASSERT_TRUE(term.WaitFor([&] { return term.Contains("first.zip") && term.Cell(41, 3).rgb == rgb; }))
        << term.ScreenText();
    EXPECT_EQ(term.Cell(41, 3).Attr(), 0x1E);  // yellow on blue, either way
    EXPECT_EQ(term.Cell(7, 5).Attr(), 0x7A) << term.ScreenText();
    term.Send(Encode(rgb ? Terminal::kXterm : Terminal::kLinuxConsole, Key::kEsc));
    ASSERT_TRUE(term.WaitForText("Are You Sure (Y/N) ?")) << term.ScreenText();
    term.Send("y");
    EXPECT_EQ(term.WaitExit(), 0);
  }
}

// -v clears the terminal first and lists from its top row; into a pipe it writes the lines
// alone, no control sequence among them.
TEST_F(RealProgram, DashVClearsTheTerminalBeforeItsListButNotAPipe) {
  const std::string program = "ZIPNAV_SOUND=off ZIPNAV_DRIVES='C=" + drive_.path().string() +
                              "' " + BinPath("zipnav") + " -v";
  PtyTerminal term(Options{{"/bin/sh", "-c", "echo an old shell line; " + program},
                           {},
                           (drive_.path() / "FILES").string()});
  ASSERT_EQ(term.WaitExit(), 0) << term.ScreenText();
  term.Drain();
  EXPECT_FALSE(term.Contains("an old shell line")) << term.ScreenText();
  EXPECT_EQ(term.RowText(1).find("ZIPNAV.EXE will use the following files:-"), 0u) << term.ScreenText();
  EXPECT_NE(term.RowText(11).find("ARJ.EXE     = C:\\DOS\\ARJ.EXE"), std::string::npos) << term.ScreenText();
  EXPECT_NE(term.RowText(12).find("ARC.EXE     = C:\\DOS\\ARC.EXE"), std::string::npos) << term.ScreenText();

  const test::TempDir out;
  const std::string listing = (out.path() / "list.txt").string();
  ASSERT_EQ(std::system((program + " > '" + listing + "'").c_str()), 0);
  const std::string piped = test::ReadHostFile(listing);
  EXPECT_EQ(piped.find('\x1b'), std::string::npos) << piped;
  EXPECT_EQ(piped.rfind("ZIPNAV.EXE will use the following files:-\n", 0), 0u) << piped;
}

TEST(Tmux, SmokeRunShowsTheProgramAndQuits) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  test::TempDir drive;
  ASSERT_TRUE(test::SeedBuiltDriveC(drive.path()));
  const std::filesystem::path exit_code = drive.path() / "exit_code.txt";
  test::TmuxPane tmux(drive.path(), "ZIPNAV_SOUND=off ZIPNAV_DRIVES='C=" + drive.path().string() +
                                        "' " + BinPath("zipnav") + " -n; echo $? > '" +
                                        exit_code.string() + "'");
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.WaitFor("Keyboard Reference.")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("QUiLLAR v1"), std::string::npos) << tmux.screen();
  // Esc and y as two presses: in one burst they would arrive as Alt+Y, within the Esc delay.
  tmux.Keys({"Escape"});
  ASSERT_TRUE(tmux.WaitFor("Are You Sure (Y/N) ?")) << tmux.screen();
  tmux.Keys({"y"});
  for (int i = 0; i < 600 && test::ReadHostFile(exit_code).empty(); ++i) usleep(100000);
  EXPECT_EQ(test::ReadHostFile(exit_code), "0\n") << "the program did not quit: " << tmux.Capture();
}

}  // namespace
}  // namespace zipnav::e2e
