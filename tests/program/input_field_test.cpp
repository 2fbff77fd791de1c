#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/keyboard/keys.h"
#include "program/popup.h"
#include "tests/support/headless.h"

namespace zipnav {
namespace {

using test::Headless;
using test::RowText;

constexpr int kCol = 35, kRow = 14, kWidth = 11;
constexpr uint16_t kA = 0x1E61, kB = 0x3062, kC = 0x2E63, kX = 0x2D78;

struct Case {
  const char* name;
  std::string start;  // the field's cells before input
  std::vector<uint16_t> keys;
  std::string result;
  std::string field;  // the cells afterwards
  int cursor_col;     // where the cursor stood before the ending key
};

TEST(InputField, EditingKeys) {
  const std::string blank(kWidth, ' ');
  const Case cases[] = {
      {"typing", blank, {kA, kB, kC}, "abc", "abc        ", kCol + 3},
      {"more than the field holds overwrites the last cell", blank,
       std::vector<uint16_t>(12, kA), "aaaaaaaaaaa", "aaaaaaaaaaa", kCol + 10},
      {"backspace deletes before the cursor", blank, {kA, kB, kC, key::kBackspace},
       "ab", "ab         ", kCol + 2},
      {"backspace on the first cell does nothing", "abc        ", {key::kBackspace},
       "abc", "abc        ", kCol},
      {"del pulls the rest left", "abcdef     ", {key::kRight, key::kDel}, "acdef",
       "acdef      ", kCol + 1},
      {"del on the last cell blanks it", "abcdefghijk", {key::kEnd, key::kDel},
       "abcdefghij", "abcdefghij ", kCol + 10},
      {"tab moves left like left", blank, {kA, kB, key::kTab, kX}, "ax", "ax         ",
       kCol + 2},
      {"left stops at the first cell", blank, {key::kLeft, key::kLeft, kA}, "a",
       "a          ", kCol + 1},
      {"right stops at the last cell", blank,
       std::vector<uint16_t>(12, key::kRight), "", blank, kCol + 10},
      {"home, down and pgdn go to the first cell", "abc        ",
       {key::kEnd, key::kHome, kX, key::kEnd, key::kDown, kX, key::kEnd, key::kPgDn, kX},
       "xbc", "xbc        ", kCol + 1},
      {"end, up and pgup go to the last cell", blank,
       {key::kEnd, kA, key::kHome, key::kUp, kB, key::kHome, key::kPgUp, kC}, "          c",
       "          c", kCol + 10},
      {"insert shifts right", "abc        ", {key::kIns, kX}, "xabc", "xabc       ",
       kCol + 1},
      {"insert with the field full drops the last character", "abcdefghijk",
       {key::kIns, kX}, "xabcdefghij", "xabcdefghij", kCol + 1},
      {"insert flips back off", "abc        ", {key::kIns, key::kIns, kX}, "xbc",
       "xbc        ", kCol + 1},
      {"an all-blank field gives the empty string", blank, {}, "", blank, kCol},
      {"leading blanks stay", "  ab       ", {}, "  ab", "  ab       ", kCol},
      {"the field starts from what the screen holds", "old name   ", {key::kEnd, kX},
       "old name  x", "old name  x", kCol + 10},
      {"function and keypad keys type nothing", blank,
       {key::kF1, key::kF10, 0x4F31 /*keypad 1*/, 0x4737 /*keypad 7*/, key::kCtrlLeft}, "", blank, kCol},
      {"space types a blank", blank, {kA, key::kSpace, kB}, "a b", "a b        ",
       kCol + 3},
      {"ctrl+letter types its control character", blank, {key::Ctrl('B'), kA},
       "\x02" "a", "\x02" "a         ", kCol + 2},
  };
  for (uint16_t ending : {key::kEnter, key::kEsc}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Headless h;
      Ui ui(h.platform());
      h.screen.PutText(kCol, kRow, c.start, 0x4F);
      for (uint16_t k : c.keys) h.keyboard.Press(k);
      // Look at the cursor just before the ending key: end the script there first.
      EXPECT_THROW(InputField(ui, kWidth, kCol, kRow, 0x4F), test::ScriptExhausted);
      EXPECT_EQ(h.screen.CursorCol(), c.cursor_col);
      EXPECT_EQ(h.screen.CursorRow(), kRow);

      Headless again;
      Ui ui2(again.platform());
      again.screen.PutText(kCol, kRow, c.start, 0x4F);
      for (uint16_t k : c.keys) again.keyboard.Press(k);
      again.keyboard.Press(ending);
      EXPECT_EQ(InputField(ui2, kWidth, kCol, kRow, 0x4F), c.result);
      EXPECT_EQ(RowText(again.screen, kRow, kCol, kWidth), c.field);
      EXPECT_EQ(again.screen.GetCursorShape(), CursorShape::Hidden);
    }
  }
}

TEST(InputField, TouchesOnlyItsCellsAndShowsInsertModeAsABlock) {
  Headless h;
  Ui ui(h.platform());
  h.screen.PutText(34, kRow, "[           ]", 0x4F);
  h.keyboard.Press(key::kIns);
  EXPECT_THROW(InputField(ui, kWidth, kCol, kRow, 0x4F), test::ScriptExhausted);
  EXPECT_EQ(h.screen.GetCursorShape(), CursorShape::Block);

  h.keyboard.Type("abcdefghijklm");
  h.keyboard.Press(key::kEnter);
  EXPECT_EQ(InputField(ui, kWidth, kCol, kRow, 0x4F), "abcdefghijm");
  EXPECT_EQ(RowText(h.screen, kRow, 34, 13), "[abcdefghijm]");
}

// A field that holds more characters than its cells: they scroll with the cursor.
TEST(InputField, MoreCharactersThanCellsScroll) {
  const struct {
    const char* name;
    std::string typed;
    std::vector<uint16_t> keys;  // after the typing
    std::string result;
    std::string field;  // the cells before the ending key
    int cursor_col;
  } cases[] = {
      {"a 13-character name kept whole", "MYARCHIVE.ZIP", {}, "MYARCHIVE.ZIP", "RCHIVE.ZIP ", kCol + 10},
      {"home shows the start again", "MYARCHIVE.ZIP", {key::kHome}, "MYARCHIVE.ZIP", "MYARCHIVE.Z", kCol},
      {"end goes just after the text", "MYARCHIVE.ZIP", {key::kHome, key::kEnd}, "MYARCHIVE.ZIP",
       "RCHIVE.ZIP ", kCol + 10},
      {"left past the first cell scrolls back one", "MYARCHIVE.ZIP",
       {key::kHome, key::kRight, key::kRight, key::kLeft, key::kLeft, key::kLeft}, "MYARCHIVE.ZIP",
       "MYARCHIVE.Z", kCol},
      {"backspace at the end", "MYARCHIVE.ZIP", {key::kBackspace, key::kBackspace}, "MYARCHIVE.Z",
       "RCHIVE.Z   ", kCol + 8},
      {"del from the start pulls the rest in view", "MYARCHIVE.ZIP", {key::kHome, key::kDel},
       "YARCHIVE.ZIP", "YARCHIVE.ZI", kCol},
      {"insert within keeps the tail", "MYARCHIV.ZIP", {key::kHome, key::kIns, 0x3245 /*E*/},
       "EMYARCHIV.ZIP", "EMYARCHIV.Z", kCol + 1},
      {"short text: end at its end", "AB", {key::kHome, key::kEnd}, "AB", "AB         ", kCol + 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Headless h;
    Ui ui(h.platform());
    h.screen.PutText(34, kRow, "[           ]", 0x4F);
    h.keyboard.Type(c.typed);
    for (uint16_t k : c.keys) h.keyboard.Press(k);
    EXPECT_THROW(InputField(ui, kWidth, kCol, kRow, 0x4F, {.capacity = 40}), test::ScriptExhausted);
    EXPECT_EQ(RowText(h.screen, kRow, 34, 13), "[" + c.field + "]");
    EXPECT_EQ(h.screen.CursorCol(), c.cursor_col);

    Headless again;
    Ui ui2(again.platform());
    again.screen.PutText(34, kRow, "[           ]", 0x4F);
    again.keyboard.Type(c.typed);
    for (uint16_t k : c.keys) again.keyboard.Press(k);
    again.keyboard.Press(key::kEnter);
    EXPECT_EQ(InputField(ui2, kWidth, kCol, kRow, 0x4F, {.capacity = 40}), c.result);
  }
}

TEST(PromptField, EnterGivesTheTextAndEscNothing) {
  for (const auto& [ending, result] :
       {std::pair{key::kEnter, std::optional<std::string>("ab")},
        std::pair{key::kEsc, std::optional<std::string>()}}) {
    Headless h;
    Ui ui(h.platform());
    h.screen.PutText(kCol, kRow, std::string(kWidth, ' '), 0x4F);
    h.keyboard.Type("ab");
    h.keyboard.Press(ending);
    EXPECT_EQ(PromptField(ui, kWidth, kCol, kRow, 0x4F), result);
    EXPECT_EQ(h.keyboard.Pending(), 0u);
  }
}

TEST(InputField, PasswordShowsOneAsteriskPerTypedCharacter) {
  Headless h;
  Ui ui(h.platform());
  h.screen.PutText(kCol, kRow, std::string(kWidth, ' '), 0x4F);
  h.keyboard.Type("s3cret");
  h.keyboard.Press(key::kLeft);
  h.keyboard.Press(key::kLeft);
  h.keyboard.Press(key::kDel);  // s3crt
  h.keyboard.Press(key::kEnter);
  EXPECT_EQ(InputField(ui, kWidth, kCol, kRow, 0x4F, {.echo = FieldEcho::kAsterisks}), "s3crt");
  EXPECT_EQ(RowText(h.screen, kRow, kCol, kWidth), "*****      ");
  EXPECT_EQ(h.screen.At(kCol, kRow).attr, 0x4F);
}

}  // namespace
}  // namespace zipnav
