// The toolkit's pick list on the headless platform: the search rule, an empty list, and the
// keys that end it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/panel_key_table.h"
#include "platform/keyboard/keys.h"
#include "program/colour_sets.h"
#include "tests/support/headless.h"
#include "toolkit/dir_list.h"
#include "toolkit/pick_list.h"

namespace zipnav {
namespace {

using namespace key;

// A word starts after a blank or a full stop and case is ignored, so 'w' finds "Way" in
// "half.Way", while '2' misses "12." because it stands inside the number. A typed blank finds
// nothing.
TEST(PickListSearch, ATypedCharacterFindsAWordStartingWithIt) {
  const struct {
    const char* text;
    char ch;
    bool found;
  } cases[] = {
      {"  1. VEXOR Block", 'v', true}, {"  1. VEXOR Block", 'B', true},
      {"  1. VEXOR Block", 'e', false}, {"  1. VEXOR Block", '1', true},
      {" 12. Slim", '2', false},        {"  3. half.Way", 'w', true},
      {"", 'a', false},                 {"   ", ' ', false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WordStartsWith(c.text, static_cast<uint8_t>(c.ch)), c.found) << c.text << " " << c.ch;
}

// One list run on its own headless platform. The list numbers its items from 1, so the text
// callback looks up n - 1.
struct Picker {
  test::Headless h;
  std::vector<std::string> items;

  explicit Picker(std::vector<std::string> texts) : items(std::move(texts)) {}
  // The command that ended the list and the item chosen.
  std::pair<uint16_t, int> Run(const std::vector<uint16_t>& keys) {
    for (uint16_t k : keys) h.keyboard.Press(k);
    PickListConfig config;
    config.window = Rect{57, 4, 75, 22};
    config.colours = ColourSet2();
    PickList list(h.platform(), PanelKeyTable(), config, static_cast<int>(items.size()),
                  [this](int n) { return items[static_cast<size_t>(n) - 1]; });
    list.Process();
    // The result is read before Close, and the list is gone when Run returns, so the caller can
    // compare the screen with what lay under it.
    const auto result = std::make_pair(list.LastCommand(), list.Choice());
    list.Close();
    return result;
  }
};

// Typed characters search on from the highlighted item: from item 1, t stops at Two and T goes on
// to Three. From item 3, o wraps round to One, whereas Down does not wrap.
TEST(PickList, EnterChoosesAndEveryOtherEndingKeyChoosesNothing) {
  const std::vector<std::string> items = {"  1. One", "  2. Two", "  3. Three"};
  const struct {
    std::vector<uint16_t> keys;
    uint16_t command;
    // The highlighted item, whichever key ended the list: Down then F1 gives 2. The command is
    // what tells a selection from another ending.
    int choice;
  } cases[] = {
      {{kEnter}, list_command::kSelect, 1},
      {{kDown, kDown, kEnter}, list_command::kSelect, 3},
      {{kDown, kDown, kDown, kEnter}, list_command::kSelect, 3},  // no wrap at the end
      {{kUp, kEnter}, list_command::kSelect, 1},
      {{kEnd, kHome, kEnter}, list_command::kSelect, 1},
      {{BiosCodeOfChar('t'), kEnter}, list_command::kSelect, 2},
      {{BiosCodeOfChar('t'), BiosCodeOfChar('T'), kEnter}, list_command::kSelect, 3},
      {{kEnd, BiosCodeOfChar('o'), kEnter}, list_command::kSelect, 1},  // on from the first
      {{BiosCodeOfChar(' '), BiosCodeOfChar('+'), kEnter}, list_command::kSelect, 1},
      {{kEsc}, list_command::kQuit, 1},
      {{kDown, kF1}, 201, 2},
      {{kIns}, 213, 1},
      {{key::Alt('t')}, 219, 1},
  };
  for (const auto& c : cases) {
    Picker p(items);
    const std::vector<Cell> before = p.h.screen.SaveAll().cells;
    EXPECT_EQ(p.Run(c.keys), std::make_pair(c.command, c.choice));
    EXPECT_EQ(p.h.screen.SaveAll().cells, before) << "the screen under it comes back";
  }
}

TEST(PickList, NothingToPickOnlyBeeps) {
  Picker p({});
  const std::vector<Cell> before = p.h.screen.SaveAll().cells;
  // An empty list returns without waiting for a key and leaves both numbers 0. Had it waited, the
  // empty key script would have thrown ScriptExhausted.
  EXPECT_EQ(p.Run({}), std::make_pair(uint16_t{0}, 0));
  EXPECT_EQ(p.h.screen.SaveAll().cells, before);
  EXPECT_EQ(p.h.speaker.tones().front().hz, 700u);
  EXPECT_EQ(p.h.keyboard.waits(), 0);
}

}  // namespace
}  // namespace zipnav
