// The harness itself, on a shell printf: what the terminal shows is what the bytes said.
#include <gtest/gtest.h>

#include "tests/e2e/harness.h"

namespace zipnav::e2e {
namespace {

PtyTerminal Shell(const std::string& script) {
  return PtyTerminal(Options{{"/bin/sh", "-c", script}, {}, "", 80, 25});
}

TEST(Harness, ReadsCharactersColoursAndCursor) {
  // Red (ANSI 1) is BIOS colour 4; bright blue background through truecolor is VGA 0x5555FF.
  auto term = Shell("printf '\\033[2J\\033[3;5H\\033[31;48;2;0;0;170mA\\342\\226\\222\\033[0m'; sleep 1");
  ASSERT_TRUE(term.WaitForText("A▒"));
  EXPECT_EQ(term.Cell(5, 3).ch, U'A');
  EXPECT_EQ(term.Cell(5, 3).fg, 4);
  EXPECT_EQ(term.Cell(5, 3).bg, 1);
  EXPECT_EQ(term.Cell(6, 3).ch, U'▒');
  EXPECT_EQ(term.Cursor(), std::make_pair(7, 3));
  EXPECT_EQ(term.WaitExit(), 0);
}

TEST(Harness, KeysArriveAsTheTerminalEncodesThem) {
  // od shows what the program read from the terminal, byte by byte.
  // Keys go once the terminal is raw: typed before, they would wait for a line's end.
  auto term = Shell("stty raw -echo; echo ready; head -c 11 | od -An -tx1; sleep 1");
  ASSERT_TRUE(term.WaitForText("ready"));
  term.Send(Encode(Terminal::kXterm, Key::kF1));                              // ESC O P
  term.Send(Encode(Terminal::kXtermModifyOtherKeys, Key::kEnter, kCtrl));    // CSI 27;5;13~
  ASSERT_TRUE(term.WaitForText("1b 4f 50 1b 5b 32 37 3b 35 3b 31"));
}

TEST(Harness, EncodingsMatchTheTerminals) {
  struct Case {
    Terminal terminal;
    Key key;
    unsigned modifiers;
    std::string bytes;
  };
  const Case cases[] = {
      {Terminal::kXterm, Key::kF5, kNone, "\x1b[15~"},
      {Terminal::kXterm, Key::kF1, kShift, "\x1b[1;2P"},
      {Terminal::kXterm, Key::kPgDn, kCtrl, "\x1b[6;5~"},
      {Terminal::kXterm, Key::kUp, kNone, "\x1b[A"},
      {Terminal::kXterm, Key::kLeft, kCtrl, "\x1b[1;5D"},
      {Terminal::kLinuxConsole, Key::kF1, kNone, "\x1b[[A"},
      {Terminal::kLinuxConsole, Key::kF5, kNone, "\x1b[[E"},
      {Terminal::kLinuxConsole, Key::kHome, kNone, "\x1b[1~"},
      {Terminal::kXtermModifyOtherKeys, Key::kEnter, kCtrl, "\x1b[27;5;13~"},
      {Terminal::kXterm, Key::kEnter, kNone, "\r"},
  };
  for (const Case& c : cases) EXPECT_EQ(Encode(c.terminal, c.key, c.modifiers), c.bytes);
  EXPECT_EQ(AltChar('r'), "\x1br");
  EXPECT_EQ(CtrlChar('k'), "\x0b");
}

}  // namespace
}  // namespace zipnav::e2e
