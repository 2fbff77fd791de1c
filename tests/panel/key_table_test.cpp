// The panel's key table: every key gives its command, and a key bound twice gives the first.
#include <gtest/gtest.h>

#include <vector>

#include "panel/panel_key_table.h"
#include "platform/keyboard/keys.h"
#include "tests/support/headless.h"

namespace zipnav::test {
namespace {

// Runs key sequences through the panel's key table and checks the command that comes out, then
// checks the layout of the table itself. Each case presses its keys on a headless keyboard before
// a single read of the table. The two parts belong together: a key bound twice gives its first
// entry, so commands 201 to 219 win only because their group stands before the list's own keys.
struct KeyCase {
  const char* name;
  // Pressed in this order as one sequence, not as alternatives.
  std::vector<uint16_t> keys;
  // 0 means that the keys give no command.
  uint8_t command;
};

class PanelKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PanelKeys, GiveTheirCommand) {
  Headless h;
  for (uint16_t key : GetParam().keys) h.keyboard.Press(key);
  EXPECT_EQ(PanelKeyTable().Read(h.keyboard).command, GetParam().command);
  // A key left over would be taken by the next read as a new command. Ctrl+K followed by x gives 0
  // and must still use up both keys.
  EXPECT_EQ(h.keyboard.Pending(), 0u) << "a sequence must take exactly its keys";
}

using namespace key;
// A key can change its meaning after a prefix: Ctrl+R alone gives 18, but after Ctrl+Q it gives 8,
// so both forms need a case.
INSTANTIATE_TEST_SUITE_P(
    Table, PanelKeys,
    ::testing::Values(
        // Bound twice: the program's command wins over the list's own entry.
        KeyCase{"F1_help_never_reached", {kF1}, 201}, KeyCase{"F7_not_block_start", {kF7}, 207},
        KeyCase{"F8_not_block_end", {kF8}, 208}, KeyCase{"Ins_not_mark", {kIns}, 213},
        KeyCase{"Del_not_unmark", {kDel}, 214},
        // The program's commands.
        KeyCase{"F2", {kF2}, 202}, KeyCase{"F3", {kF3}, 203}, KeyCase{"F4", {kF4}, 204},
        KeyCase{"F5", {kF5}, 205}, KeyCase{"F6", {kF6}, 206}, KeyCase{"F9", {kF9}, 209},
        KeyCase{"F10", {kF10}, 210}, KeyCase{"AltR", {kAltR}, 211}, KeyCase{"AltM", {kAltM}, 212},
        KeyCase{"AltV", {kAltV}, 215}, KeyCase{"AltH", {kAltH}, 216}, KeyCase{"AltA", {kAltA}, 217},
        KeyCase{"AltC", {kAltC}, 218}, KeyCase{"AltT", {kAltT}, 219},
        // The list's keys.
        KeyCase{"Enter", {kEnter}, 3}, KeyCase{"Esc", {kEsc}, 4}, KeyCase{"Up", {kUp}, 12},
        KeyCase{"CtrlE", {Ctrl('e')}, 12}, KeyCase{"CtrlW", {Ctrl('w')}, 12},
        KeyCase{"Down", {kDown}, 13}, KeyCase{"CtrlX", {Ctrl('x')}, 13},
        KeyCase{"CtrlZ", {Ctrl('z')}, 13}, KeyCase{"Left", {kLeft}, 10},
        KeyCase{"CtrlS", {Ctrl('s')}, 10}, KeyCase{"Right", {kRight}, 11},
        KeyCase{"CtrlD", {Ctrl('d')}, 11}, KeyCase{"PgUp", {kPgUp}, 18},
        KeyCase{"CtrlR", {Ctrl('r')}, 18}, KeyCase{"PgDn", {kPgDn}, 19},
        KeyCase{"CtrlC", {Ctrl('c')}, 19}, KeyCase{"Home", {kHome}, 8}, KeyCase{"End", {kEnd}, 9},
        KeyCase{"CtrlQ_CtrlR", {Ctrl('q'), Ctrl('r')}, 8},
        KeyCase{"CtrlQ_CtrlC", {Ctrl('q'), Ctrl('c')}, 9}, KeyCase{"CtrlPgUp", {kCtrlPgUp}, 22},
        KeyCase{"CtrlPgDn", {kCtrlPgDn}, 23}, KeyCase{"Space", {kSpace}, 119},
        KeyCase{"Plus", {BiosCodeOfChar('+')}, 119}, KeyCase{"Minus", {BiosCodeOfChar('-')}, 25},
        KeyCase{"CtrlEnter", {kCtrlEnter}, 84}, KeyCase{"AltEnter", {kAltEnter}, 84},
        KeyCase{"CtrlJ", {Ctrl('j')}, 84}, KeyCase{"CtrlK_CtrlB", {Ctrl('k'), Ctrl('b')}, 81},
        KeyCase{"CtrlK_CtrlK", {Ctrl('k'), Ctrl('k')}, 82},
        KeyCase{"CtrlK_CtrlH", {Ctrl('k'), Ctrl('h')}, 7}, KeyCase{"MousePick", {0xEF00}, 6},
        KeyCase{"MouseQuit", {0xEE00}, 4}, KeyCase{"MouseHelp", {0xED00}, 31},
        // Unbound: nothing.
        KeyCase{"Letter", {BiosCodeOfChar('a')}, 0},
        KeyCase{"CtrlK_then_letter", {Ctrl('k'), BiosCodeOfChar('x')}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PanelKeyTable, HoldsFiftySevenEntriesInTheirGroups) {
  const KeyTable table = PanelKeyTable();
  const auto& bindings = table.bindings();
  // Ends the test on a wrong size, since the loops below index up to entry 56.
  ASSERT_EQ(bindings.size(), 57u);
  EXPECT_EQ(PanelKeyTableBytes().back(), 0);
  // Cursor keys first, then the program's 19 commands 201..219 in order.
  for (int i = 0; i < 6; ++i) EXPECT_LT(bindings[i].command, 200) << i;
  // Entry 6 must be 201 and entry 24 must be 219. Adding or removing a binding moves the bounds 6,
  // 25 and 57, which come from groups of 6, 19 and 32 entries.
  for (int i = 6; i < 25; ++i) EXPECT_EQ(bindings[i].command, 201 + (i - 6)) << i;
  // The list's own keys, then Alt+Enter, the mark-all key every terminal can send.
  for (int i = 25; i < 57; ++i) EXPECT_LT(bindings[i].command, 200) << i;
}

}  // namespace
}  // namespace zipnav::test
