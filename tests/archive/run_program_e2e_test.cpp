// Running a selected program in the real binary, in a pseudo-terminal: the program's output
// stays on the normal screen under our line until one key (not a whole line) brings the
// main screen back.
#include <gtest/gtest.h>

#include "tests/e2e/harness.h"
#include "tests/support/headless.h"

namespace zipnav::e2e {
namespace {

TEST(RunProgram, OutputStaysUntilOneKeyBringsTheScreenBack) {
  test::TempDir drive;
  ASSERT_TRUE(test::SeedBuiltDriveC(drive.path()));
  const test::fs::path program = drive.Write("BBS/HELLO.EXE", "#!/bin/sh\necho Hello from the door\n");
  test::fs::permissions(program, test::fs::perms::owner_all);

  PtyTerminal term(Options{{BinPath("zipnav"), "-n"},
                           {{"ZIPNAV_DRIVES", "C=" + drive.path().string()}, {"ZIPNAV_SOUND", "off"}},
                           (drive.path() / "BBS").string()});
  ASSERT_TRUE(term.WaitForText("Keyboard Reference.")) << term.ScreenText();
  term.Send(Encode(Terminal::kXterm, Key::kF5));  // all files
  ASSERT_TRUE(term.WaitForText("hello.exe")) << term.ScreenText();
  term.Send(Encode(Terminal::kXterm, Key::kEnter));
  ASSERT_TRUE(term.WaitForText("Execute Selected File (y/n) ?")) << term.ScreenText();
  term.Send("y");
  ASSERT_TRUE(term.WaitForText("Press a key to return to ZIPNAV")) << term.ScreenText();
  EXPECT_TRUE(term.Contains("Hello from the door")) << term.ScreenText();
  EXPECT_FALSE(term.Contains("Keyboard Reference.")) << term.ScreenText();

  term.Send("x");  // one key, no Enter, and it is not echoed
  ASSERT_TRUE(term.WaitForText("Keyboard Reference.")) << term.ScreenText();
  EXPECT_FALSE(term.Contains("Hello from the door")) << term.ScreenText();
  term.Send(Encode(Terminal::kXterm, Key::kEsc));
  ASSERT_TRUE(term.WaitForText("Are You Sure (Y/N) ?")) << term.ScreenText();
  term.Send("y");
  EXPECT_EQ(term.WaitExit(), 0);
}

}  // namespace
}  // namespace zipnav::e2e
