// Every key of the panel's key table as each terminal sends it, through the real binary in a
// pty (the key-echo diagnostic shows the BIOS code it reads), in a place that takes no text
// and in a text field; then the program itself through real tmux and GNU screen, and the
// mouse as xterm reports it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/headless.h"

namespace zipnav::e2e {
namespace {

namespace fs = std::filesystem;

// The terminals, as columns of the table below. xterm is seen with its defaults (8-bit meta:
// Alt+letter as a Latin-1 letter) and with the modifyOtherKeys mode the program asks for;
// tmux and screen pass on what a default xterm sends them, in their own encoding of the
// other keys.
enum Column { kXterm, kXtermOtherKeys, kKitty, kRxvt, kTmux, kScreen, kLinuxConsole, kColumns };
constexpr const char* kColumnNames[kColumns] = {"xterm", "xterm_modifyOtherKeys", "kitty",
                                                "rxvt_unicode", "tmux", "screen", "Linux_console"};

struct KeyRow {
  const char* key;
  uint16_t code;
  std::array<const char*, kColumns> bytes;  // nullptr: that terminal cannot send the key
};

// Alt+letter with xterm's 8-bit meta, UTF-8 encoded: the letter with its top bit set.
#define META(c) "\xc3" c

// clang-format off
const KeyRow kKeyTable[] = {
    //          xterm            xterm modifyOtherKeys  kitty            rxvt-unicode  tmux          screen        Linux console
    {"Up", 0x4800, {"\x1b[A", "\x1b[A", "\x1b[A", "\x1b[A", "\x1b[A", "\x1b[A", "\x1b[A"}},
    {"Down", 0x5000, {"\x1b[B", "\x1b[B", "\x1b[B", "\x1b[B", "\x1b[B", "\x1b[B", "\x1b[B"}},
    {"PgUp", 0x4900, {"\x1b[5~", "\x1b[5~", "\x1b[5~", "\x1b[5~", "\x1b[5~", "\x1b[5~", "\x1b[5~"}},
    {"PgDn", 0x5100, {"\x1b[6~", "\x1b[6~", "\x1b[6~", "\x1b[6~", "\x1b[6~", "\x1b[6~", "\x1b[6~"}},
    {"Left", 0x4B00, {"\x1b[D", "\x1b[D", "\x1b[D", "\x1b[D", "\x1b[D", "\x1b[D", "\x1b[D"}},
    {"Right", 0x4D00, {"\x1b[C", "\x1b[C", "\x1b[C", "\x1b[C", "\x1b[C", "\x1b[C", "\x1b[C"}},
    {"F1", 0x3B00, {"\x1bOP", "\x1bOP", "\x1b[P", "\x1b[11~", "\x1bOP", "\x1bOP", "\x1b[[A"}},
    {"F2", 0x3C00, {"\x1bOQ", "\x1bOQ", "\x1b[Q", "\x1b[12~", "\x1bOQ", "\x1bOQ", "\x1b[[B"}},
    {"F3", 0x3D00, {"\x1bOR", "\x1bOR", "\x1b[13~", "\x1b[13~", "\x1bOR", "\x1bOR", "\x1b[[C"}},
    {"F4", 0x3E00, {"\x1bOS", "\x1bOS", "\x1b[S", "\x1b[14~", "\x1bOS", "\x1bOS", "\x1b[[D"}},
    {"F5", 0x3F00, {"\x1b[15~", "\x1b[15~", "\x1b[15~", "\x1b[15~", "\x1b[15~", "\x1b[15~", "\x1b[[E"}},
    {"F6", 0x4000, {"\x1b[17~", "\x1b[17~", "\x1b[17~", "\x1b[17~", "\x1b[17~", "\x1b[17~", "\x1b[17~"}},
    {"F7", 0x4100, {"\x1b[18~", "\x1b[18~", "\x1b[18~", "\x1b[18~", "\x1b[18~", "\x1b[18~", "\x1b[18~"}},
    {"F8", 0x4200, {"\x1b[19~", "\x1b[19~", "\x1b[19~", "\x1b[19~", "\x1b[19~", "\x1b[19~", "\x1b[19~"}},
    {"F9", 0x4300, {"\x1b[20~", "\x1b[20~", "\x1b[20~", "\x1b[20~", "\x1b[20~", "\x1b[20~", "\x1b[20~"}},
    {"F10", 0x4400, {"\x1b[21~", "\x1b[21~", "\x1b[21~", "\x1b[21~", "\x1b[21~", "\x1b[21~", "\x1b[21~"}},
    {"Alt+R", 0x1300, {META("\xb2"), "\x1b[27;3;114~", "\x1b[114;3u", "\x1br", META("\xb2"), META("\xb2"), "\x1br"}},
    {"Alt+M", 0x3200, {META("\xad"), "\x1b[27;3;109~", "\x1b[109;3u", "\x1bm", META("\xad"), META("\xad"), "\x1bm"}},
    {"Ins", 0x5200, {"\x1b[2~", "\x1b[2~", "\x1b[2~", "\x1b[2~", "\x1b[2~", "\x1b[2~", "\x1b[2~"}},
    {"Del", 0x5300, {"\x1b[3~", "\x1b[3~", "\x1b[3~", "\x1b[3~", "\x1b[3~", "\x1b[3~", "\x1b[3~"}},
    {"Alt+V", 0x2F00, {META("\xb6"), "\x1b[27;3;118~", "\x1b[118;3u", "\x1bv", META("\xb6"), META("\xb6"), "\x1bv"}},
    {"Alt+H", 0x2300, {META("\xa8"), "\x1b[27;3;104~", "\x1b[104;3u", "\x1bh", META("\xa8"), META("\xa8"), "\x1bh"}},
    {"Alt+A", 0x1E00, {META("\xa1"), "\x1b[27;3;97~", "\x1b[97;3u", "\x1b" "a", META("\xa1"), META("\xa1"), "\x1b" "a"}},
    {"Alt+C", 0x2E00, {META("\xa3"), "\x1b[27;3;99~", "\x1b[99;3u", "\x1b" "c", META("\xa3"), META("\xa3"), "\x1b" "c"}},
    {"Alt+T", 0x1400, {META("\xb4"), "\x1b[27;3;116~", "\x1b[116;3u", "\x1bt", META("\xb4"), META("\xb4"), "\x1bt"}},
    {"Alt+Shift+H", 0x2300, {META("\x88"), "\x1b[27;4;72~", "\x1b[104;4u", "\x1bH", META("\x88"), META("\x88"), "\x1bH"}},
    {"Home", 0x4700, {"\x1b[H", "\x1b[H", "\x1b[H", "\x1b[7~", "\x1b[1~", "\x1b[1~", "\x1b[1~"}},
    {"End", 0x4F00, {"\x1b[F", "\x1b[F", "\x1b[F", "\x1b[8~", "\x1b[4~", "\x1b[4~", "\x1b[4~"}},
    {"Ctrl+E", 0x1205, {"\x05", "\x1b[27;5;101~", "\x1b[101;5u", "\x05", "\x05", "\x05", "\x05"}},
    {"Ctrl+W", 0x1117, {"\x17", "\x1b[27;5;119~", "\x1b[119;5u", "\x17", "\x17", "\x17", "\x17"}},
    {"Ctrl+X", 0x2D18, {"\x18", "\x1b[27;5;120~", "\x1b[120;5u", "\x18", "\x18", "\x18", "\x18"}},
    {"Ctrl+Z", 0x2C1A, {"\x1a", "\x1b[27;5;122~", "\x1b[122;5u", "\x1a", "\x1a", "\x1a", "\x1a"}},
    {"Ctrl+R", 0x1312, {"\x12", "\x1b[27;5;114~", "\x1b[114;5u", "\x12", "\x12", "\x12", "\x12"}},
    {"Ctrl+C", 0x2E03, {"\x03", "\x1b[27;5;99~", "\x1b[99;5u", "\x03", "\x03", "\x03", "\x03"}},
    {"Ctrl+S", 0x1F13, {"\x13", "\x1b[27;5;115~", "\x1b[115;5u", "\x13", "\x13", "\x13", "\x13"}},
    {"Ctrl+D", 0x2004, {"\x04", "\x1b[27;5;100~", "\x1b[100;5u", "\x04", "\x04", "\x04", "\x04"}},
    {"Esc", 0x011B, {"\x1b", "\x1b", "\x1b[27u", "\x1b", "\x1b", "\x1b", "\x1b"}},
    {"Enter", 0x1C0D, {"\r", "\r", "\r", "\r", "\r", "\r", "\r"}},
    {"Ctrl+Q", 0x1011, {"\x11", "\x1b[27;5;113~", "\x1b[113;5u", "\x11", "\x11", "\x11", "\x11"}},
    {"Ctrl+PgUp", 0x8400, {"\x1b[5;5~", "\x1b[5;5~", "\x1b[5;5~", "\x1b[5^", "\x1b[5;5~", nullptr, nullptr}},
    {"Ctrl+PgDn", 0x7600, {"\x1b[6;5~", "\x1b[6;5~", "\x1b[6;5~", "\x1b[6^", "\x1b[6;5~", nullptr, nullptr}},
    {"Space", 0x3920, {" ", " ", " ", " ", " ", " ", " "}},
    {"+", 0x0D2B, {"+", "+", "+", "+", "+", "+", "+"}},
    {"-", 0x0C2D, {"-", "-", "-", "-", "-", "-", "-"}},
    // Ctrl+Enter only where the terminal tells it from Enter; Ctrl+J and Alt+Enter everywhere.
    {"Ctrl+Enter", 0x1C0A, {nullptr, "\x1b[27;5;13~", "\x1b[13;5u", nullptr, nullptr, nullptr, nullptr}},
    {"Ctrl+J", 0x240A, {"\n", "\n", "\x1b[106;5u", "\n", "\n", "\n", "\n"}},
    {"Alt+Enter", 0x1C00, {"\xc2\x8d", "\x1b[27;3;13~", "\x1b[13;3u", "\x1b\r", "\x1b\r", "\x1b\r", "\x1b\r"}},
    {"Ctrl+K", 0x250B, {"\x0b", "\x1b[27;5;107~", "\x1b[107;5u", "\x0b", "\x0b", "\x0b", "\x0b"}},
    {"Ctrl+B", 0x3002, {"\x02", "\x1b[27;5;98~", "\x1b[98;5u", "\x02", "\x02", "\x02", "\x02"}},
    // Ctrl+H as the byte 0x08 reads as Backspace, whose character the table's Ctrl+K Ctrl+H
    // binding takes; told apart it is Ctrl+H's own code.
    {"Ctrl+H", 0x0E08, {"\x08", nullptr, nullptr, "\x08", "\x08", "\x08", "\x08"}},
    {"Ctrl+H told apart", 0x2308, {nullptr, "\x1b[27;5;104~", "\x1b[104;5u", nullptr, nullptr, nullptr, nullptr}},
};
// clang-format on

struct EchoProgram {
  explicit EchoProgram(const char* mode)
      : term{Options{{BinPath("zipnav")},
                     {{"ZIPNAV_KEYECHO", mode}, {"ZIPNAV_SOUND", "off"}, {"ZIPNAV_DRIVES", "C=" + drive_c.path().string()}},
                     drive_c.path().string()}} {
    EXPECT_TRUE(term.WaitForText("Key codes"));
  }

  // The codes shown so far, in order.
  std::vector<std::string> Echoed() const {
    std::vector<std::string> codes;
    for (int row = 2; row <= 25; ++row) {
      std::istringstream words(term.RowText(row));
      for (std::string word; words >> word;) codes.push_back(word);
    }
    return codes;
  }

  // Sends one key and gives the code it came back as ("none" when nothing came). Whether
  // nothing came shows by a q sent after it: the q's code comes alone.
  std::string Code(std::string_view bytes, bool expect_none = false) {
    const size_t before = Echoed().size();
    term.Send(bytes);
    if (expect_none) {
      term.Send("q");
      if (!term.WaitFor([&] { return Echoed().size() > before && Echoed().back() == "1071"; }))
        return "no q";
      return Echoed().size() == before + 1 ? "none" : Echoed()[before];
    }
    if (!term.WaitFor([&] { return Echoed().size() > before; })) return "none";
    return Echoed().back();
  }

  test::TempDir drive_c;
  PtyTerminal term;
};

std::string Hex(uint16_t code) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", code);
  return text;
}

class KeyTableThrough : public ::testing::TestWithParam<Column> {};

TEST_P(KeyTableThrough, EveryKeyGivesItsBiosCode) {
  EchoProgram echo("1");
  size_t sent = 0;
  for (const KeyRow& row : kKeyTable) {
    const char* bytes = row.bytes[GetParam()];
    if (!bytes) continue;
    EXPECT_EQ(echo.Code(bytes), Hex(row.code)) << row.key << " as " << testing::PrintToString(std::string(bytes));
    ++sent;
  }
  EXPECT_EQ(echo.Echoed().size(), sent);
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeyTableThrough,
                         ::testing::Values(kXterm, kXtermOtherKeys, kKitty, kRxvt, kTmux, kScreen, kLinuxConsole),
                         [](const auto& info) { return std::string(kColumnNames[info.param]); });

// Where text is typed: the 8-bit meta letters are the characters they are (CP437), the Alt
// keys sent with ESC and the other keys stay what they are.
TEST(KeysInATextField, EightBitMetaLettersAreTypedAsCharacters) {
  struct Row {
    const char* what;
    std::string bytes;
    std::string code;
  };
  const Row rows[] = {
      {"e grave (xterm's Alt+H)", "\xc3\xa8", "008A"},
      {"o grave (Alt+R)", "\xc3\xb2", "0095"},
      {"i acute (Alt+M)", "\xc3\xad", "00A1"},
      {"o umlaut (Alt+V)", "\xc3\xb6", "0094"},
      {"a acute (Alt+A)", "\xc3\xa1", "00A0"},
      {"o circumflex (Alt+T)", "\xc3\xb4", "0093"},
      {"C cedilla", "\xc3\x87", "0080"},
      {"ESC h stays Alt+H", "\x1bh", "2300"},
      {"F2 stays F2", "\x1bOQ", "3C00"},
      {"a letter", "q", "1071"},
      {"a tilde, which CP437 lacks, types nothing", "\xc3\xa3", "none"},
  };
  EchoProgram echo("text");
  for (const Row& row : rows) EXPECT_EQ(echo.Code(row.bytes, row.code == "none"), row.code) << row.what;
}

// ---- The program itself through tmux and GNU screen, sent what a default xterm sends ----

class Multiplexed : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::SeedBuiltDriveC(drive_.path()));
    drive_.Write("FILES/FIRST.ZIP", "not really a zip");
    drive_.Write("FILES/SECOND.ZIP", "nor this");
    drive_.Write("FILES/THIRD.ZIP", "nor this");
  }

  std::string ProgramLine() const {
    return "ZIPNAV_SOUND=off ZIPNAV_DRIVES='C=" + drive_.path().string() + "' " + BinPath("zipnav") + " -n";
  }

  // Alt+H, Ctrl+J and Esc-Enter (mark and unmark all), è in a text field: what the program
  // shows through the multiplexer.
  void CheckKeys(PtyTerminal& term) {
    ASSERT_TRUE(term.WaitForText("first.zip", std::chrono::seconds(60))) << term.ScreenText();
    term.Send("\xc3\xa8");  // xterm's Alt+H
    ASSERT_TRUE(term.WaitForText("Secret Help!")) << term.ScreenText();
    EXPECT_TRUE(term.WaitForText("CTRL+J - Mark/Unmark All")) << term.ScreenText();
    term.Send(" ");
    ASSERT_TRUE(term.WaitFor([&] { return !term.Contains("Secret Help!"); })) << term.ScreenText();

    term.Send("\n");  // Ctrl+J: every file marked
    EXPECT_TRUE(term.WaitFor([&] { return MarkedRows(term) == 3; })) << term.ScreenText();
    term.Send("\x1b\r");  // Alt+Enter as ESC CR: all unmarked again
    EXPECT_TRUE(term.WaitFor([&] { return MarkedRows(term) == 0; })) << term.ScreenText();

    term.Send("\x1b[2~");  // Ins: the "New Directory" field
    ASSERT_TRUE(term.WaitForText("New Directory")) << term.ScreenText();
    term.Send("\xc3\xa8");
    EXPECT_TRUE(term.WaitFor([&] { return term.RowText(14).find("[è") != std::string::npos; }))
        << term.ScreenText();
  }

  // Rows of the panel showing the mark (CP437 0x10, ►).
  static int MarkedRows(const PtyTerminal& term) {
    int marked = 0;
    for (int row = 4; row <= 22; ++row) marked += term.Cell(6, row).ch == U'►';
    return marked;
  }

  test::TempDir drive_;
};

TEST_F(Multiplexed, TmuxWithItsDefaults) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  const std::string socket = "zipnav-keys-" + std::to_string(getpid());
  // One row more than 80x25 for tmux's status line.
  PtyTerminal term(Options{{"/bin/sh", "-c", "exec tmux -L " + socket + " -f /dev/null new-session \"" + ProgramLine() + "\""},
                           {},
                           (drive_.path() / "FILES").string(),
                           80,
                           26});
  CheckKeys(term);
  std::system(("tmux -L " + socket + " kill-server 2>/dev/null").c_str());
}

// What the README says of tmux: Ctrl+Enter reaches the program (as CSI 13;5u) only with
// `extended-keys on`, which also has tmux ask the terminal outside for modifyOtherKeys, so
// that xterm sends its form of Ctrl+Enter; with tmux's defaults xterm sends it as Enter.
TEST(TmuxKeys, CtrlEnterArrivesOnlyWithExtendedKeysOn) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  for (const bool extended : {false, true}) {
    SCOPED_TRACE(extended ? "extended-keys on" : "tmux's defaults");
    test::TempDir dir;
    const std::string conf = (dir.path() / "tmux.conf").string();
    dir.Write("tmux.conf", extended ? "set -s extended-keys on\n" : "");
    const std::string socket = "zipnav-ext-" + std::to_string(getpid()) + (extended ? "-on" : "-off");
    const std::string program = "ZIPNAV_KEYECHO=1 ZIPNAV_SOUND=off ZIPNAV_DRIVES='C=" + dir.path().string() +
                                "' " + BinPath("zipnav");
    PtyTerminal term(Options{{"/bin/sh", "-c", "exec tmux -L " + socket + " -f " + conf + " new-session \"" + program + "\""},
                             {},
                             dir.path().string(),
                             80,
                             26});
    ASSERT_TRUE(term.WaitForText("Key codes", std::chrono::seconds(15))) << term.ScreenText();
    if (extended) {
      // tmux passes the key on only once it has taken the program's request for the extended
      // form, which may come after the first screen: a key it drops is sent again.
      for (int tries = 0; tries < 60 && !term.Contains("1C0A"); ++tries) {
        term.Send("\x1b[27;5;13~");
        term.WaitForText("1C0A", std::chrono::seconds(1));
      }
    } else {
      term.Send("\r");
    }
    term.Send("q");
    EXPECT_TRUE(term.WaitForText("1071")) << term.ScreenText();
    EXPECT_EQ(term.Contains("1C0A"), extended) << term.ScreenText();
    EXPECT_EQ(term.Contains("1C0D"), !extended) << term.ScreenText();
    std::system(("tmux -L " + socket + " kill-server 2>/dev/null").c_str());
  }
}

TEST_F(Multiplexed, GnuScreenWithItsDefaults) {
  if (std::system("command -v screen >/dev/null 2>&1") != 0) GTEST_SKIP() << "GNU screen is not installed";
  const fs::path screen_dir = drive_.path() / "screens";
  fs::create_directories(screen_dir);
  fs::permissions(screen_dir, fs::perms::owner_all);
  const std::string session = "zipnav-keys-" + std::to_string(getpid());
  PtyTerminal term(Options{{"/bin/sh", "-c", "exec screen -c /dev/null -S " + session + " sh -c \"" + ProgramLine() + "\""},
                           {{"SCREENDIR", screen_dir.string()}},
                           (drive_.path() / "FILES").string()});
  CheckKeys(term);
  std::system(("SCREENDIR='" + screen_dir.string() + "' screen -S " + session + " -X quit >/dev/null 2>&1").c_str());
}

// ---- The mouse, as xterm reports it (SGR 1006) ----

class Mouse : public Multiplexed {
 protected:
  Options Direct(std::vector<std::pair<std::string, std::string>> env = {}) const {
    env.push_back({"ZIPNAV_DRIVES", "C=" + drive_.path().string()});
    env.push_back({"ZIPNAV_SOUND", "off"});
    return Options{{BinPath("zipnav"), "-n"}, env, (drive_.path() / "FILES").string()};
  }
  static std::string Press(int button, int col, int row) {
    return "\x1b[<" + std::to_string(button) + ";" + std::to_string(col) + ";" + std::to_string(row) + "M";
  }
  static std::string Click(int col, int row) {
    return Press(0, col, row) + "\x1b[<0;" + std::to_string(col) + ";" + std::to_string(row) + "m";
  }
  // The panel row under the highlight bar (bright green or cyan on grey).
  static int BarRow(const PtyTerminal& term) {
    for (int row = 4; row <= 22; ++row)
      if ((term.Cell(7, row).Attr() & 0xF0) == 0x70) return row;
    return 0;
  }
};

TEST_F(Mouse, ClickWheelDoubleClickAndTheKeyBox) {
  for (int i = 0; i < 8; ++i) drive_.Write("FILES/MORE" + std::to_string(i) + ".ZIP", "x");
  PtyTerminal term(Direct());
  ASSERT_TRUE(term.WaitForText("first.zip")) << term.ScreenText();
  EXPECT_NE(term.MouseMode(), 0);  // asked for
  ASSERT_TRUE(term.WaitFor([&] { return BarRow(term) == 5; })) << term.ScreenText();  // under ".."

  term.Send(Click(20, 8));
  EXPECT_TRUE(term.WaitFor([&] { return BarRow(term) == 8; })) << term.ScreenText();
  term.Send(Press(65, 20, 8));  // wheel down
  EXPECT_TRUE(term.WaitFor([&] { return BarRow(term) == 11; })) << term.ScreenText();
  term.Send(Press(64, 20, 8) + Press(64, 20, 8) + Press(64, 20, 8));  // up, stopping at the top
  EXPECT_TRUE(term.WaitFor([&] { return BarRow(term) == 4; })) << term.ScreenText();

  // Outside a popup a click does nothing: F8's line opens the information screen, where the
  // mouse is no key; a key closes it.
  term.Send(Click(50, 15));
  ASSERT_TRUE(term.WaitFor([&] { return !term.Contains("Keyboard Reference."); })) << term.ScreenText();
  // The click taken would have closed the screen and moved the bar; the key closes it with
  // the bar where it was.
  term.Send(Click(20, 8));
  EXPECT_FALSE(term.Contains("Keyboard Reference.")) << term.ScreenText();
  term.Send(" ");
  ASSERT_TRUE(term.WaitFor([&] { return term.Contains("Keyboard Reference.") && BarRow(term) == 4; }))
      << term.ScreenText();

  // A double click on ".." (row 4) enters C:\.
  term.Send(Click(10, 4) + Click(10, 4));
  EXPECT_TRUE(term.WaitFor([&] { return term.RowText(3).find(" C:\\*.ZIP ") != std::string::npos; }))
      << term.ScreenText();

  term.Send("\x1b");
  ASSERT_TRUE(term.WaitForText("Are You Sure (Y/N) ?")) << term.ScreenText();
  term.Send("y");
  EXPECT_EQ(term.WaitExit(), 0);
  EXPECT_EQ(term.MouseMode(), 0);  // given back
}

// On a larger terminal the screen stands centred and on an 80x24 or 80x23 one rows scroll away: a
// click means the screen cell under it, not the terminal's.
TEST_F(Mouse, AClickFindsTheCellWhereverTheScreenStands) {
  for (int i = 0; i < 8; ++i) drive_.Write("FILES/MORE" + std::to_string(i) + ".ZIP", "x");
  struct Case {
    int cols, rows;
    int col_offset, row_shift;  // terminal cell = screen cell + these
  };
  for (const Case c : {Case{100, 40, 10, 7}, Case{80, 24, 0, -1}, Case{80, 23, 0, -2}}) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    Options options = Direct();
    options.cols = c.cols;
    options.rows = c.rows;
    PtyTerminal term(options);
    ASSERT_TRUE(term.WaitForText("first.zip")) << term.ScreenText();
    auto bar_row = [&] {
      for (int row = 4; row <= 22; ++row)
        if ((term.Cell(7 + c.col_offset, row + c.row_shift).Attr() & 0xF0) == 0x70) return row;
      return 0;
    };
    ASSERT_TRUE(term.WaitFor([&] { return bar_row() == 5; })) << term.ScreenText();
    term.Send(Click(20 + c.col_offset, 9 + c.row_shift));
    EXPECT_TRUE(term.WaitFor([&] { return bar_row() == 9; })) << term.ScreenText();
    // Outside the screen, or on its frame: nothing. Down after it then moves the bar from 9.
    term.Send(Click(5, 1));
    term.Send("\x1b[B");
    EXPECT_TRUE(term.WaitFor([&] { return bar_row() == 10; })) << term.ScreenText();
  }
}

// tmux with its defaults passes the reports on to the program that asked for them.
TEST_F(Mouse, ThroughTmuxWithItsDefaults) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  const std::string socket = "zipnav-mouse-" + std::to_string(getpid());
  PtyTerminal term(Options{{"/bin/sh", "-c", "exec tmux -L " + socket + " -f /dev/null new-session \"" + ProgramLine() + "\""},
                           {},
                           (drive_.path() / "FILES").string(),
                           80,
                           26});
  ASSERT_TRUE(term.WaitFor([&] { return BarRow(term) == 5; })) << term.ScreenText();
  term.Send(Click(20, 7));
  EXPECT_TRUE(term.WaitFor([&] { return BarRow(term) == 7; })) << term.ScreenText();
  term.Send(Press(64, 20, 7));
  EXPECT_TRUE(term.WaitFor([&] { return BarRow(term) == 4; })) << term.ScreenText();
  std::system(("tmux -L " + socket + " kill-server 2>/dev/null").c_str());
}

TEST_F(Mouse, OffLeavesTheMouseToTheTerminal) {
  PtyTerminal term(Direct({{"ZIPNAV_MOUSE", "off"}}));
  ASSERT_TRUE(term.WaitForText("first.zip")) << term.ScreenText();
  term.Drain();
  EXPECT_EQ(term.MouseMode(), 0);
  term.Send(Click(20, 7));  // a report all the same is dropped whole, never typed
  term.Send("\x1b[B");
  EXPECT_TRUE(term.WaitFor([&] { return BarRow(term) == 6; })) << term.ScreenText();
}

}  // namespace
}  // namespace zipnav::e2e
