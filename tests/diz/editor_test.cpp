// Modify mode on the headless platform: the text area's cells are the document, edited by
// the keys of the editor; the typing rule; what a save writes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "diz/description_screen.h"
#include "diz/text_area.h"
#include "platform/keyboard/keys.h"
#include "program/context.h"
#include "program/ui.h"
#include "tests/support/headless.h"

namespace zipnav {
namespace {

using namespace key;
using test::Headless;
using test::RowText;
using test::ScriptExhausted;

std::string Pad(std::string text) {
  text.resize(kTextWidth, ' ');
  return text;
}

struct Editor {
  Headless h;
  Ui ui{h.platform()};
  Context context{h.platform(), ui};
  DescriptionState state;

  Editor(const std::map<int, std::string>& rows, int loaded_lines) {
    ClearTextArea(h.screen);
    for (const auto& [row, text] : rows) WriteTextRow(h.screen, row, text);
    state.loaded_line_count = loaded_lines;
    context.logo_id.id_line = "Stamped by Zed";
  }
  // Runs modify mode until the keys run out; false when it ended by itself.
  bool Edit(const std::vector<uint16_t>& keys) {
    for (uint16_t k : keys) h.keyboard.Press(k);
    try {
      EditDescription(context, state);
    } catch (const ScriptExhausted&) {
      return true;
    }
    return false;
  }
  std::string Row(int row) const { return TextRow(h.screen, row); }
};

std::vector<uint16_t> Repeat(uint16_t key, int n, std::vector<uint16_t> then = {}) {
  std::vector<uint16_t> keys(static_cast<size_t>(n), key);
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

struct EditCase {
  const char* what;
  std::map<int, std::string> rows;  // text-area rows before
  int loaded_lines;
  std::vector<uint16_t> keys;
  std::map<int, std::string> expect;  // rows after (unnamed rows: blank)
  int x, y;                           // cursor afterwards
};

TEST(ModifyMode, KeysEditTheCellsInPlace) {
  const uint16_t a = BiosCodeOfChar('a'), b = BiosCodeOfChar('b');
  const std::string full = "0123456789012345678901234567890123456789012345";  // 46
  const std::vector<EditCase> cases = {
      {"typing overwrites and moves right", {{6, "xyz"}}, 1, {a, b}, {{6, "abz"}}, 8, 6},
      {"typing at column 51 keeps overwriting it", {}, 0, Repeat(kRight, 45, {a, b}),
       {{6, std::string(45, ' ') + "b"}}, 51, 6},
      {"Backspace at column 6 deletes the character under the cursor", {{6, "abc"}}, 1,
       {kBackspace}, {{6, "bc"}}, 6, 6},
      {"Backspace further right deletes to the left", {{6, "abcd"}}, 1,
       {kRight, kRight, kBackspace}, {{6, "acd"}}, 7, 6},
      {"Del pulls the rest of the row left", {{6, full}}, 1, {kRight, kDel},
       {{6, "0" + full.substr(2) + " "}}, 7, 6},
      {"Ins opens a blank and loses column 51", {{6, full}}, 1, {kRight, kIns},
       {{6, "0 " + full.substr(1, 44)}}, 7, 6},
      {"Enter goes to column 6 of the next row and never splits", {{6, "abcd"}}, 1,
       {kRight, kRight, kEnter}, {{6, "abcd"}}, 6, 7},
      {"Enter on row 22 does nothing", {}, 0, Repeat(kDown, 16, {kRight, kEnter}), {}, 7, 22},
      {"the cursor stops at the area's edges", {}, 0,
       {kUp, kLeft, kUp, kLeft}, {}, 6, 6},
      {"insert line moves the rows below down", {{6, "1"}, {7, "2"}, {8, "3"}}, 3, {kDown, kF2},
       {{6, "1"}, {8, "2"}, {9, "3"}}, 6, 7},
      {"insert line loses row 22", {{21, "x"}, {22, "y"}}, 17, Repeat(kDown, 14, {kF2}),
       {{21, ""}, {22, "x"}}, 6, 20},
      {"insert line on row 22 only blanks it", {{21, "x"}, {22, "y"}}, 17, Repeat(kDown, 16, {kF2}),
       {{21, "x"}}, 6, 22},
      {"delete line pulls the rows below up", {{6, "1"}, {7, "2"}, {22, "z"}}, 17, {kF3},
       {{6, "2"}, {21, "z"}}, 6, 6},
      {"no line moves after a logo taller than the area", {{6, "1"}, {7, "2"}}, 18, {kF2, kF3},
       {{6, "1"}, {7, "2"}}, 6, 6},
      {"F4 inserts the ID line as a new row at the cursor",
       {{7, "old text on this row"}, {8, "next"}, {21, "near the end"}}, 3, {kDown, kRight, kF4},
       {{7, "Stamped by Zed"}, {8, "old text on this row"}, {9, "next"}, {22, "near the end"}}, 7, 7},
      {"F4 with text on the last row refuses and changes nothing", {{7, "typed"}, {22, "last"}}, 2,
       {kDown, kF4, kEnter /*closes the notice*/}, {{7, "typed"}, {22, "last"}}, 6, 7},
      {"keys without an action in modify mode", {{6, "keep"}}, 1,
       {kF8, kF9, kHome, kEnd, kPgUp, kPgDn, kF10, 0x372A /*keypad **/, 0x4A2D /*keypad -*/},
       {{6, "keep"}}, 6, 6},
      {"keys that are not text type nothing", {{6, "keep"}}, 1,
       {kTab, key::Alt('q'), key::Ctrl('a'), kCtrlEnter, 0x0E7F /*Ctrl+Backspace*/,
        0x0300 /*Ctrl+2*/, 0x1A1B /*Ctrl+[*/},
       {{6, "keep"}}, 6, 6},
      {"characters entered with Alt and the keypad type, graphics too", {}, 0,
       {0x00E9, 0x0001, BiosCodeOfChar('~')}, {{6, "\xE9\x01~"}}, 9, 6},
  };
  for (const EditCase& c : cases) {
    Editor e(c.rows, c.loaded_lines);
    EXPECT_TRUE(e.Edit(c.keys)) << c.what;
    for (int row = kTextTop; row <= kTextBottom; ++row) {
      const auto it = c.expect.find(row);
      EXPECT_EQ(e.Row(row), Pad(it == c.expect.end() ? "" : it->second)) << c.what << ", row " << row;
    }
    EXPECT_EQ(e.h.screen.CursorCol(), c.x) << c.what;
    EXPECT_EQ(e.h.screen.CursorRow(), c.y) << c.what;
    EXPECT_EQ(e.state.loaded_line_count, c.loaded_lines) << c.what;
  }
}

TEST(ModifyMode, ShowsTheCursorCellAndBlanksItsDisplayOnLeaving) {
  Editor e({}, 0);
  e.Edit(Repeat(kDown, 16, Repeat(kRight, 45)));
  EXPECT_EQ(RowText(e.h.screen, 1, 60, 11), "Co-Ord X:46");
  EXPECT_EQ(RowText(e.h.screen, 1, 72, 4), "Y:17");
  EXPECT_EQ(e.h.screen.At(60, 1).attr, 0x1F);
  EXPECT_EQ(e.h.screen.GetCursorShape(), CursorShape::Normal);

  for (const uint16_t leave : {kEsc, kF5}) {
    Editor left({}, 0);
    EXPECT_FALSE(left.Edit({kRight, leave}));
    for (int col = 59; col <= 78; ++col) EXPECT_EQ(left.h.screen.At(col, 1), (Cell{' ', 0x10}));
    EXPECT_EQ(left.h.screen.GetCursorShape(), CursorShape::Hidden);
    EXPECT_EQ(left.h.speaker.Clicks(), 1);
  }
}

TEST(ModifyMode, F4WithoutRoomSaysSorryAndGivesTheCursorBack) {
  Editor shown({{22, "last"}}, 1);
  shown.Edit({kDown, kF4});
  EXPECT_EQ(RowText(shown.h.screen, 11, 26, 6), "Sorry!");
  EXPECT_EQ(RowText(shown.h.screen, 12, 10, 38), Pad(" No room for the ID line: the last").substr(0, 38));
  EXPECT_EQ(RowText(shown.h.screen, 13, 10, 38), Pad(" row of the text area is in use.").substr(0, 38));

  Editor closed({{22, "last"}}, 1);
  closed.Edit({kDown, kF4, kEnter});
  EXPECT_EQ(closed.h.screen.CursorCol(), 6);
  EXPECT_EQ(closed.h.screen.CursorRow(), 7);
  EXPECT_EQ(closed.h.screen.GetCursorShape(), CursorShape::Normal);
  EXPECT_EQ(RowText(closed.h.screen, 11, 26, 6), "      ");
}

TEST(TypingRule, ByTheKeysBiosCode) {
  const struct {
    uint16_t key;
    bool types;
    const char* what;
  } cases[] = {
      {0x1E61, true, "a"},            {0x1E41, true, "A"},
      {0x0231, true, "1 on the main keyboard"}, {0x0221, true, "!"},
      {0x352F, true, "/"},            {0x2B5C, true, "\\"},
      {0x297E, true, "~"},            {0x3920, true, "space bar"},
      {0x00E9, true, "Alt+keypad"},   {0x0001, true, "a graphic below 0x20 with Alt+keypad"},
      {0x0082, true, "a CP437 letter typed as UTF-8"},
      {0x0F09, false, "Tab"},         {0x1C0A, false, "Ctrl+Enter"},
      {0x2E03, false, "Ctrl+C"},      {0x1E01, false, "Ctrl+A"},
      {0x1E00, false, "Alt+A"},       {0x7800, false, "Alt+1"},
      {0x0E7F, false, "Ctrl+Backspace"}, {0x1A1B, false, "Ctrl+["},
      {0x0300, false, "Ctrl+2"},      {0x3600, false, "scan code only"},
      {0x372A, false, "keypad *"},    {0x4A2D, false, "keypad -"},
      {0x4E2B, false, "keypad +"},    {0x4737, false, "keypad 7"},
      {0x4200, false, "F8"},          {0x4700, false, "Home"},
      {0x5100, false, "PgDn"},        {0x8500, false, "F11"},
  };
  for (const auto& c : cases) EXPECT_EQ(TypesIntoText(c.key), c.types) << c.what;
}

TEST(SaveText, RowsUpToTheLastTextEachFortySixWide) {
  const struct {
    const char* what;
    std::map<int, std::string> rows;
    std::string file;
  } cases[] = {
      {"all blank: an empty file", {}, ""},
      {"rows 6 and 8: three lines, the middle one blanks",
       {{6, "Top"}, {8, "Third"}},
       Pad("Top") + "\r\n" + Pad("") + "\r\n" + Pad("Third") + "\r\n"},
      {"trailing blanks inside a line kept", {{6, "a  "}}, Pad("a") + "\r\n"},
      {"all 17 rows", {{22, "last"}}, [] {
         std::string all;
         for (int i = 0; i < 16; ++i) all += Pad("") + "\r\n";
         return all + Pad("last") + "\r\n";
       }()},
  };
  for (const auto& c : cases) {
    Screen screen;
    ClearTextArea(screen);
    for (const auto& [row, text] : c.rows) WriteTextRow(screen, row, text);
    EXPECT_EQ(DescriptionFileText(screen), c.file) << c.what;
  }
}

}  // namespace
}  // namespace zipnav
