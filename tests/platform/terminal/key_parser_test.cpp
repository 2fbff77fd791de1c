// Raw bytes as each terminal sends them -> the BIOS codes the program reads.
#include <gtest/gtest.h>

#include <vector>

#include "platform/keyboard/bios_keys.h"
#include "platform/keyboard/key_parser.h"
#include "platform/keyboard/keys.h"

namespace zipnav {
namespace {

// q and a as typed: their scan codes with the character.
constexpr uint16_t kQ = 0x1071, kA = 0x1E61;

// Every key in the bytes, in order; keys without a BIOS code are left out.
std::vector<uint16_t> Codes(std::string_view bytes) {
  StringInput input(bytes);
  std::vector<uint16_t> codes;
  while (!input.AtEnd())
    if (auto key = ParseKey(input))
      if (auto code = BiosCode(*key)) codes.push_back(*code);
  return codes;
}

std::string Repeated(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

struct Row {
  const char* terminal;
  const char* quirk;
  std::string bytes;
  std::vector<uint16_t> codes;
};

void Check(const std::vector<Row>& rows) {
  for (const Row& row : rows)
    EXPECT_EQ(Codes(row.bytes), row.codes) << row.terminal << ": " << row.quirk;
}

TEST(KeyParser, Xterm) {
  Check({
      {"xterm", "F1-F4 as SS3 P-S", "\x1bOP\x1bOQ\x1bOR\x1bOS", {key::kF1, key::kF2, key::kF3, key::kF4}},
      {"xterm", "F5-F10 as CSI n~, 16 and 22 skipped",
       "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {key::kF5, key::kF6, key::kF7, key::kF8, key::kF9, key::kF10}},
      {"xterm", "F11, F12", "\x1b[23~\x1b[24~", {0x8500, 0x8600}},
      {"xterm", "Shift+F1, Ctrl+F2, Alt+F10 as CSI 1;m X and CSI n;m~",
       "\x1b[1;2P\x1b[1;5Q\x1b[21;3~", {0x5400, 0x5F00, 0x7100}},
      {"xterm", "normal cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D", {key::kUp, key::kDown, key::kRight, key::kLeft}},
      {"xterm", "application cursor keys (SS3)", "\x1bOA\x1bOD", {key::kUp, key::kLeft}},
      {"xterm", "Home, End as CSI H / F and SS3 H / F", "\x1b[H\x1b[F\x1bOH\x1bOF",
       {key::kHome, key::kEnd, key::kHome, key::kEnd}},
      {"xterm", "Ins, Del, PgUp, PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {key::kIns, key::kDel, key::kPgUp, key::kPgDn}},
      {"xterm", "Ctrl+Left, Ctrl+Right", "\x1b[1;5D\x1b[1;5C", {key::kCtrlLeft, key::kCtrlRight}},
      {"xterm", "Ctrl+PgUp, Ctrl+PgDn", "\x1b[5;5~\x1b[6;5~", {key::kCtrlPgUp, key::kCtrlPgDn}},
      {"xterm", "Ctrl+Home, Ctrl+End", "\x1b[1;5H\x1b[1;5F", {key::kCtrlHome, key::kCtrlEnd}},
      {"xterm", "Shift+arrow moves like the arrow", "\x1b[1;2A", {key::kUp}},
      {"xterm", "Meta (9) counts as Alt", "\x1b[1;9A", {0x9800}},
      {"xterm", "Shift+Tab as CSI Z", "\x1b[Z", {0x0F00}},
      {"xterm", "keypad 5 without Num Lock", "\x1b[E", {0x4C00}},
      {"xterm", "application keypad digits keep keypad scan codes", "\x1bOw\x1bOp\x1bOM",
       {0x4737, 0x5230, key::kEnter}},
      {"xterm", "old xterm: SS3 with a modifier, Ctrl+F1", "\x1bO5P", {0x5E00}},
  });
}

TEST(KeyParser, RxvtAndPutty) {
  Check({
      {"rxvt", "F1-F5 as CSI 11~..15~", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
       {key::kF1, key::kF2, key::kF3, key::kF4, key::kF5}},
      {"rxvt", "Home, End as CSI 7~ / 8~", "\x1b[7~\x1b[8~", {key::kHome, key::kEnd}},
      {"rxvt", "Ctrl with a ^ suffix: Ctrl+PgDn", "\x1b[6^", {key::kCtrlPgDn}},
      {"rxvt", "Shift with a $ suffix: Shift+F1", "\x1b[11$", {0x5400}},
      {"rxvt", "Ctrl+arrows as SS3 a-d", "\x1bOd\x1bOc", {key::kCtrlLeft, key::kCtrlRight}},
      {"rxvt", "Shift+arrows as CSI a-d", "\x1b[a", {key::kUp}},
      {"rxvt", "Shift+F3..F10 as F13..F20", "\x1b[25~\x1b[34~", {0x5600, 0x5D00}},
      {"rxvt", "Alt+special key as ESC before its sequence", "\x1b\x1b[11~", {0x6800}},
      {"PuTTY", "Alt+Up as ESC ESC [A", "\x1b\x1b[A", {0x9800}},
  });
}

TEST(KeyParser, LinuxConsoleTmuxScreen) {
  Check({
      {"Linux console", "F1-F5 as CSI [A..E", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
       {key::kF1, key::kF2, key::kF3, key::kF4, key::kF5}},
      {"Linux console", "F6 as CSI 17~", "\x1b[17~", {key::kF6}},
      {"Linux console", "Home, End as CSI 1~ / 4~", "\x1b[1~\x1b[4~", {key::kHome, key::kEnd}},
      {"Linux console", "keypad 5 as CSI G", "\x1b[G", {0x4C00}},
      {"Linux console", "Backspace as DEL", "\x7f", {key::kBackspace}},
      {"tmux", "Home, End as CSI 1~ / 4~", "\x1b[1~\x1b[4~", {key::kHome, key::kEnd}},
      {"tmux", "Ctrl+Left with a modifier", "\x1b[1;5D", {key::kCtrlLeft}},
      {"screen", "F1 as SS3 P, Alt+letter as ESC letter", "\x1bOP\x1bv", {key::kF1, key::kAltV}},
  });
}

TEST(KeyParser, ModifyOtherKeysAndKitty) {
  Check({
      {"xterm modifyOtherKeys", "Ctrl+Enter", "\x1b[27;5;13~", {key::kCtrlEnter}},
      {"xterm modifyOtherKeys", "Alt+R", "\x1b[27;3;114~", {key::kAltR}},
      {"xterm modifyOtherKeys", "Ctrl+K, Ctrl+H (not Backspace)", "\x1b[27;5;107~\x1b[27;5;104~",
       {0x250B, 0x2308}},
      {"xterm modifyOtherKeys", "Shift+letter as its capital", "\x1b[27;2;65~", {0x1E41}},
      {"xterm modifyOtherKeys", "Ctrl+Tab", "\x1b[27;5;9~", {0x9400}},
      {"kitty", "Esc is unambiguous as CSI 27u", "\x1b[27u", {key::kEsc}},
      {"kitty", "Ctrl+Enter, Alt+Esc", "\x1b[13;5u\x1b[27;3u", {key::kCtrlEnter, 0x0100}},
      {"kitty", "Alt+letters", "\x1b[114;3u\x1b[109;3u\x1b[116;3u", {key::kAltR, key::kAltM, key::kAltT}},
      {"kitty", "Shift+letter names the unshifted key", "\x1b[97;2u", {0x1E41}},
      {"kitty", "Num Lock and Caps Lock bits are ignored", "\x1b[99;133u", {0x2E03}},
      {"kitty", "keypad digits and Enter have their own numbers", "\x1b[57406u\x1b[57414u",
       {0x4737, key::kEnter}},
      {"kitty", "keypad Home without Num Lock works as Home", "\x1b[57423u", {key::kHome}},
      {"kitty", "F3 as CSI 13~ (CSI R is a cursor report)", "\x1b[13~", {key::kF3}},
      {"kitty", "a release event is no key press", "\x1b[97;1:3u", {}},
      {"kitty", "a lock key alone is no key", "\x1b[57358u", {}},
  });
}

TEST(KeyParser, PlainBytesEscAndAlt) {
  Check({
      {"any", "typed characters with US scan codes", "aA1 ", {kA, 0x1E41, 0x0231, key::kSpace}},
      {"any", "Enter, Tab, Backspace as ^H", "\r\t\x08", {key::kEnter, key::kTab, key::kBackspace}},
      {"any", "Ctrl+letters with their scan codes", "\x0b\x11\x03\x1a", {0x250B, 0x1011, 0x2E03, 0x2C1A}},
      {"any", "LF is Ctrl+J", "\n", {0x240A}},
      {"any", "lone ESC at the end of input is Esc", "\x1b", {key::kEsc}},
      {"any", "ESC then a letter is Alt+letter",
       "\x1br\x1bm\x1bv\x1bh\x1b" "a\x1b" "c\x1bt",
       {key::kAltR, key::kAltM, key::kAltV, key::kAltH, key::kAltA, key::kAltC, key::kAltT}},
      {"any", "Alt with a capital is the same key", "\x1bR", {key::kAltR}},
      {"any", "Alt+digit has a code of its own", "\x1b" "1\x1b" "0", {0x7800, 0x8100}},
      {"any", "ESC [ with nothing after is Alt+[", "\x1b[", {0x1A00}},
      {"any", "ESC O with nothing after is Alt+O", "\x1bO", {0x1800}},
      {"any", "ESC ESC alone is Alt+Esc", "\x1b\x1b", {0x0100}},
      {"any", "Ctrl+Space", std::string(1, '\0'), {key::kSpace}},
  });
}

TEST(KeyParser, Utf8MapsToCp437WithScanCodeZero) {
  Check({
      {"any", "e acute is CP437 0x82", "\xc3\xa9", {0x0082}},
      {"any", "box drawing and block characters", "\xe2\x95\x90\xe2\x96\x92", {0x00CD, 0x00B1}},
      {"any", "a character CP437 lacks is dropped", "\xe2\x82\xac" "a", {kA}},
      {"any", "an emoji (4 bytes) is dropped", "\xf0\x9f\x98\x80" "b", {0x3062}},
      {"any", "a stray continuation byte is dropped", "\x80" "a", {kA}},
      {"any", "a cut-off sequence drops only itself", "\xc3" "a", {kA}},
      {"any", "an overlong encoding is dropped", "\xc0\xaf" "a", {kA}},
      {"any", "Alt with a non-ASCII character has no code", "\x1b\xc3\xa9" "a", {kA}},
  });
}

// xterm's default 8-bit meta, passed on by tmux and screen: Alt+letter arrives as a Latin-1
// letter. Where no text is typed it is the Alt key; in a text field it is the character.
TEST(KeyParser, EightBitMetaIsAltOnlyWhereNoTextIsTyped) {
  struct Case {
    const char* quirk;
    std::string bytes;
    std::vector<uint16_t> command, text;
  };
  const Case cases[] = {
      {"Alt+H as U+00E8: Alt+H, or e grave (CP437 0x8A)", "\xc3\xa8", {key::kAltH}, {0x008A}},
      {"Alt+A, R, C, M, T, V", "\xc3\xa1\xc3\xb2\xc3\xa3\xc3\xad\xc3\xb4\xc3\xb6",
       {key::kAltA, key::kAltR, key::kAltC, key::kAltM, key::kAltT, key::kAltV}, {0x00A0, 0x0095, 0x00A1, 0x0093, 0x0094}},
      {"Alt+Shift+H as U+00C8 is Alt+H; CP437 has no E grave capital", "\xc3\x88", {key::kAltH}, {}},
      {"Alt+Shift+G as U+00C7 (C cedilla, CP437 0x80)", "\xc3\x87", {0x2200}, {0x0080}},
      {"Alt+Enter as the C1 control U+008D, never text", "\xc2\x8d", {key::kAltEnter}, {}},
      {"Alt+Backspace as U+00FF", "\xc3\xbf", {0x0E00}, {0x0098}},
      {"sharp s (U+00DF) and the signs below U+00C0 stay characters", "\xc3\x9f\xc2\xb1",
       {0x00E1, 0x00F1}, {0x00E1, 0x00F1}},
      {"ESC then a letter is Alt in both", "\x1bh", {key::kAltH}, {key::kAltH}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quirk);
    for (const bool text : {false, true}) {
      StringInput input(c.bytes);
      std::vector<uint16_t> codes;
      while (!input.AtEnd())
        if (auto key = ParseKey(input))
          if (auto code = BiosCode(text ? *key : EightBitMetaAsAlt(*key))) codes.push_back(*code);
      EXPECT_EQ(codes, text ? c.text : c.command) << (text ? "text" : "command");
    }
  }
}

TEST(KeyParser, MouseReportsAndTheTerminalsAnswers) {
  auto mouse = [](int button, bool press, int col, int row) {
    KeyEvent event{Key::Mouse};
    event.mouse = MouseReport{button, press, col, row};
    return event;
  };
  KeyEvent shape{Key::CursorStyle};
  shape.number = 2;
  auto pen = [](int direct) {
    KeyEvent event{Key::PenAnswer};
    event.number = direct;
    return event;
  };
  auto named = [](const char* name) {
    KeyEvent event{Key::TerminalName};
    event.text = name;
    return event;
  };
  struct Case {
    const char* quirk;
    std::string bytes;
    std::vector<KeyEvent> events;
  };
  const Case cases[] = {
      {"SGR 1006 press and release", "\x1b[<0;12;5M\x1b[<0;12;5m", {mouse(0, true, 12, 5), mouse(0, false, 12, 5)}},
      {"SGR wheel up and down", "\x1b[<64;3;4M\x1b[<65;3;4M", {mouse(64, true, 3, 4), mouse(65, true, 3, 4)}},
      {"SGR Ctrl+click is a click", "\x1b[<16;1;200M", {mouse(0, true, 1, 200)}},
      {"X10 form (Linux console): press, then release as button 3",
       std::string("\x1b[M ,%\x1b[M#,%"), {mouse(0, true, 12, 5), mouse(0, false, 12, 5)}},
      {"kitty flags answer", "\x1b[?1u", {KeyEvent{Key::KittyFlags}}},
      {"device attributes", "\x1b[?62;22c", {KeyEvent{Key::DeviceAttributes}}},
      {"DECRQSS cursor shape answer", "\x1bP1$r2 q\x1b\\", {shape}},
      {"DECRQSS pen answer, libvterm's form of the probe", "\x1bP1$r38:2:1:2:3m\x1b\\", {pen(1)}},
      {"DECRQSS pen answer, an empty colour space", "\x1bP1$r0;38:2::1:2:3m\x1b\\", {pen(1)}},
      {"DECRQSS pen answer, semicolons", "\x1bP1$r0;38;2;1;2;3m\x1b\\", {pen(1)}},
      {"DECRQSS pen answer, the probe made a palette colour", "\x1bP1$r0;38;5;16m\x1b\\", {pen(0)}},
      {"DECRQSS pen answer, another colour", "\x1bP1$r38:2:1:2:4m\x1b\\", {pen(0)}},
      {"DECRQSS pen request not understood", "\x1bP0$rm\x1b\\", {pen(0)}},
      {"XTVERSION answer", "\x1bP>|XTerm(390)\x1b\\", {named("XTerm(390)")}},
      {"ESC P not followed by an answer is Alt+P", "\x1bPx",
       {KeyEvent{Key::Char, kModAlt, U'P'}, KeyEvent{Key::Char, 0, U'x'}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quirk);
    StringInput input(c.bytes);
    std::vector<KeyEvent> events;
    while (!input.AtEnd())
      if (auto event = ParseKey(input)) events.push_back(*event);
    EXPECT_EQ(events, c.events);
  }
  for (const std::string bad : {"\x1b[<0;0;5M", "\x1b[<0;5M", "\x1bP1$rxx q\x1b\\", "\x1bP0$r\x1b\\"}) {
    StringInput input(bad + "q");
    std::vector<uint16_t> codes;
    while (!input.AtEnd())
      if (auto key = ParseKey(input))
        if (auto code = BiosCode(*key)) codes.push_back(*code);
    EXPECT_EQ(codes, std::vector<uint16_t>{kQ}) << testing::PrintToString(bad);
  }
}

TEST(KeyParser, UnknownSequencesAreDroppedWhole) {
  Check({
      {"any", "an unknown CSI final", "\x1b[5zq", {kQ}},
      {"any", "an unknown CSI n~ number", "\x1b[99~q", {kQ}},
      {"any", "a cursor position report is not Ctrl+F3", "\x1b[12;40Rq", {kQ}},
      {"any", "a private reply (kitty flags, DA)", "\x1b[?1u\x1b[?62;22cq", {kQ}},
      {"any", "a sequence with an intermediate byte (DECRPM)", "\x1b[?2026;2$yq", {kQ}},
      {"any", "an unknown SS3 letter", "\x1bOzq", {kQ}},
      {"any", "a sequence cut off mid-way types nothing", "\x1b[1;5", {}},
      {"any", "a sequence broken by a new one keeps the new one", "\x1b[1\x1b[A", {key::kUp}},
      {"Linux console", "an unknown CSI [ letter", "\x1b[[Zq", {kQ}},
      {"any", "a sequence longer than any key or report is no Up", "\x1b[" + std::string(200, '1') + "Aq", {kQ}},
      {"any", "nor are a hundred parameters", "\x1b[1" + Repeated(";5", 100) + "Aq", {kQ}},
  });
}

// Nothing waiting, bytes that make no key, and a key, told apart.
TEST(KeyParser, TellsNothingYetFromBytesThatMakeNoKey) {
  struct Case {
    std::string bytes;
    ParsedKey::Outcome outcome;
  };
  const Case cases[] = {
      {"", ParsedKey::kNothingYet},
      {"\x1b[5z", ParsedKey::kDropped},
      {"\x1b[1;5", ParsedKey::kDropped},  // cut off
      {"\xff", ParsedKey::kDropped},      // no UTF-8
      {"\x1b[" + std::string(5000, '1') + "A", ParsedKey::kDropped},
      {"q", ParsedKey::kKey},
  };
  for (const Case& c : cases) {
    StringInput input(c.bytes);
    EXPECT_EQ(ParseKey(input).outcome, c.outcome) << testing::PrintToString(c.bytes);
    EXPECT_TRUE(input.AtEnd()) << testing::PrintToString(c.bytes);
  }
}

TEST(KeyParser, EventsCarryKeyModifiersAndText) {
  struct Case {
    std::string bytes;
    KeyEvent event;
  };
  const Case cases[] = {
      {"\x1b[1;6D", {Key::Left, kModShift | kModCtrl, 0}},
      {"\x1b[27;7;107~", {Key::Char, kModAlt | kModCtrl, U'k'}},
      {"\xe2\x96\x91", {Key::Char, 0, U'░'}},
      {"\x1b[6^", {Key::PgDn, kModCtrl, 0}},
  };
  for (const Case& c : cases) {
    StringInput input(c.bytes);
    EXPECT_EQ(ParseKey(input).key(), c.event) << testing::PrintToString(c.bytes);
    EXPECT_TRUE(input.AtEnd());
  }
}

}  // namespace
}  // namespace zipnav
