// The real binary in a pty: keys as terminals encode them come back as BIOS codes
// (through its key-echo diagnostic, ZIPNAV_KEYECHO=1), and the terminal is put back.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/e2e/harness.h"
#include "tests/support/headless.h"

namespace zipnav::e2e {
namespace {

struct EchoRun {
  test::TempDir drive_c;
  PtyTerminal term{Options{{BinPath("zipnav")},
                           {{"ZIPNAV_KEYECHO", "1"},
                            {"ZIPNAV_SOUND", "off"},
                            {"ZIPNAV_DRIVES", "C=" + drive_c.path().string()}},
                           drive_c.path().string(),
                           80,
                           25}};
  EchoRun() { EXPECT_TRUE(term.WaitForText("Key codes")); }
};

const Key kFunctionKeys[] = {Key::kF1, Key::kF2, Key::kF3, Key::kF4, Key::kF5,
                             Key::kF6, Key::kF7, Key::kF8, Key::kF9, Key::kF10};
constexpr const char* kFunctionCodes = "3B00 3C00 3D00 3E00 3F00 4000 4100 4200 4300 4400 ";

// Esc typed by hand and then a letter is Alt+letter only within the Esc delay; with a long
// one (ZIPNAV_ESCDELAY) the two writes here, however far apart, make Alt+H.
TEST(KeysEndToEnd, ALongEscDelayTurnsEscThenALetterIntoAlt) {
  test::TempDir drive_c;
  PtyTerminal term{Options{{BinPath("zipnav")},
                           {{"ZIPNAV_KEYECHO", "1"},
                            {"ZIPNAV_ESCDELAY", "10000"},
                            {"ZIPNAV_SOUND", "off"},
                            {"ZIPNAV_DRIVES", "C=" + drive_c.path().string()}},
                           drive_c.path().string()}};
  ASSERT_TRUE(term.WaitForText("Key codes"));
  term.Send("\x1b");
  term.Drain();
  term.Send("h");
  EXPECT_TRUE(term.WaitForText("2300")) << term.ScreenText();
}

TEST(KeysEndToEnd, XtermWithModifyOtherKeys) {
  EchoRun run;
  std::string keys;
  for (Key key : kFunctionKeys) keys += Encode(Terminal::kXtermModifyOtherKeys, key);
  keys += AltChar('r');
  keys += Encode(Terminal::kXtermModifyOtherKeys, Key::kPgDn, kCtrl);
  keys += Encode(Terminal::kXtermModifyOtherKeys, Key::kEnter, kCtrl);
  run.term.Send(keys);
  EXPECT_TRUE(run.term.WaitForText(std::string(kFunctionCodes) + "1300 7600 1C0A")) << run.term.ScreenText();
  run.term.Send("\x1b");
  run.term.Drain();
  run.term.Send("\x1b");
  EXPECT_EQ(run.term.WaitExit(), 0);
}

TEST(KeysEndToEnd, LinuxConsole) {
  EchoRun run;
  std::string keys;
  for (Key key : kFunctionKeys) keys += Encode(Terminal::kLinuxConsole, key);
  keys += Encode(Terminal::kLinuxConsole, Key::kHome) + Encode(Terminal::kLinuxConsole, Key::kEnd);
  run.term.Send(keys);
  EXPECT_TRUE(run.term.WaitForText(std::string(kFunctionCodes) + "4700 4F00")) << run.term.ScreenText();
}

TEST(KeysEndToEnd, SigtermLeavesTheAlternateScreen) {
  EchoRun run;
  kill(run.term.pid(), SIGTERM);
  EXPECT_EQ(run.term.WaitExit(), 128 + SIGTERM);
  EXPECT_FALSE(run.term.Contains("Key codes"));
  EXPECT_TRUE(run.term.CursorVisible());
}

TEST(KeysEndToEnd, SmallerThan80x24ShowsANoticeAndKeepsTheState) {
  EchoRun run;
  run.term.Send("\x1b[15~");  // F5
  ASSERT_TRUE(run.term.WaitForText("3F00"));
  run.term.Resize(60, 20);
  EXPECT_TRUE(run.term.WaitForText("QUiLLAR needs a screen of 80x23 or more; this one is 60x20."));
  run.term.Resize(100, 30);
  EXPECT_TRUE(run.term.WaitForText("3F00"));
  EXPECT_TRUE(run.term.Contains("Key codes"));
  EXPECT_EQ(run.term.Cell(11, 3).ch, U'K');  // drawn centred
}

TEST(KeysEndToEnd, NotATerminalGetsOneLineAndExitCodeOne) {
  test::TempDir dir;
  const std::string err = (dir.path() / "err").string();
  const std::string command = "ZIPNAV_KEYECHO=1 ZIPNAV_SOUND=off ZIPNAV_DRIVES='C=" + dir.path().string() +
                              "' " + BinPath("zipnav") + " </dev/null >/dev/null 2>" + err;
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream in(err);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(text, "zipnav: the full screen needs a terminal: standard input and output must be a tty\n");
}

}  // namespace
}  // namespace zipnav::e2e
