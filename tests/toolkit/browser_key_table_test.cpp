// Every key and WordStar sequence of the browser's table gives its command code.
#include <gtest/gtest.h>

#include "platform/keyboard/keys.h"
#include "tests/support/headless.h"
#include "toolkit/browser.h"

namespace zipnav {
namespace {

TEST(BrowserKeyTable, KeysGiveTheirCommands) {
  using key::Ctrl;
  const uint16_t k = Ctrl('K'), q = Ctrl('Q');
  struct Case {
    std::vector<uint16_t> keys;
    int command;
  };
  const Case cases[] = {
      {{key::kEsc}, 4}, {{0x0000}, 4}, {{key::kF1}, 31},
      {{key::kHome}, 8}, {{q, Ctrl('S')}, 8}, {{key::kEnd}, 9}, {{q, Ctrl('D')}, 9},
      {{key::kLeft}, 10}, {{Ctrl('S')}, 10}, {{key::kRight}, 11}, {{Ctrl('D')}, 11},
      {{key::kUp}, 12}, {{Ctrl('E')}, 12}, {{Ctrl('W')}, 12},
      {{key::kDown}, 13}, {{Ctrl('X')}, 13}, {{Ctrl('Z')}, 13},
      {{key::kCtrlLeft}, 16}, {{Ctrl('A')}, 16}, {{key::kCtrlRight}, 17}, {{Ctrl('F')}, 17},
      {{key::kPgUp}, 18}, {{Ctrl('R')}, 18}, {{key::kPgDn}, 19}, {{Ctrl('C')}, 19},
      {{key::kCtrlPgUp}, 22}, {{q, Ctrl('R')}, 22}, {{key::kCtrlPgDn}, 23}, {{q, Ctrl('C')}, 23},
      {{k, BiosCodeOfChar('0')}, 60}, {{k, BiosCodeOfChar('3')}, 63},
      {{q, BiosCodeOfChar('0')}, 70}, {{q, BiosCodeOfChar('3')}, 73},
      {{key::kF7}, 81}, {{k, Ctrl('B')}, 81}, {{key::kF8}, 82}, {{k, Ctrl('K')}, 82},
      {{Ctrl('B'), Ctrl('K')}, 83}, {{k, Ctrl('H')}, 84}, {{k, Ctrl('W')}, 86},
      {{q, Ctrl('B')}, 98}, {{q, Ctrl('K')}, 99}, {{Ctrl('J'), Ctrl('L')}, 100},
      {{q, Ctrl('F')}, 103}, {{Ctrl('L')}, 105}, {{Ctrl('H')}, 106}, {{q, Ctrl('T')}, 107},
      {{q, Ctrl('H')}, 111}, {{key::kF3}, 112}, {{k, Ctrl('N')}, 112}, {{k, Ctrl('P')}, 118},
      {{k, BiosCodeOfChar('x')}, 0}, {{key::kF2}, 0},
  };
  const KeyTable table = BrowserKeyTable();
  for (const Case& c : cases) {
    test::Headless h;
    for (uint16_t key : c.keys) h.keyboard.Press(key);
    EXPECT_EQ(table.Read(h.keyboard).command, c.command) << std::hex << c.keys[0];
    EXPECT_EQ(h.keyboard.Pending(), 0u);
  }
}

}  // namespace
}  // namespace zipnav
