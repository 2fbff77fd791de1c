#pragma once
// The toolkit's pick list: a framed, scrolling, one-column list of item texts from which the
// user chooses one. Keys come through a key table; a typed character that no binding takes
// searches the items. Enter chooses, Esc and every command of 200 or more end the list
// without a choice.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/platform.h"
#include "toolkit/colour_set.h"
#include "toolkit/key_table.h"
#include "toolkit/window.h"

namespace zipnav {

struct PickListConfig {
  Rect window{1, 1, 20, 10};  // interior
  ColourSet colours;          // text pair for items, selected pair for the bar
  std::string title;
  int item_width = 18;
  int pad_left = 1, pad_right = 0;  // blanks around each item
  WindowOptions window_options;     // shadow and the 10 ms effect, as popups
};

class PickList : public Window {
 public:
  // Item texts by 1-based number.
  using ItemText = std::function<std::string(int item)>;

  PickList(Platform& platform, KeyTable keys, PickListConfig config, int item_count,
           ItemText item_text);

  // Opens the window (first call) and handles keys until the list ends. With no items it
  // only sounds the error beep and ends at once without opening.
  void Process();
  // The command that ended Process: list_command::kSelect when an item was chosen; 0 when
  // there was nothing to pick.
  uint16_t LastCommand() const { return last_command_; }
  // The highlighted item, 1-based; 0 when the list is empty.
  int Choice() const { return item_count_ == 0 ? 0 : current_ + 1; }

 protected:
  void DrawContents() override;

 private:
  bool HandleKey(const KeyResult& key);  // false when the key ends the list
  void MoveTo(int index);
  void Search(uint8_t ch);
  void DrawRow(int row);
  int Rows() const { return config_.window.y2 - config_.window.y1 + 1; }

  Platform& platform_;
  KeyTable keys_;
  PickListConfig config_;
  int item_count_;
  ItemText item_text_;
  int current_ = 0;  // 0-based
  int top_ = 0;
  uint16_t last_command_ = 0;
};

// Whether a word of the text (a run of characters after a blank, a full stop or the start)
// begins with ch, letters compared without regard to case. The pick list's search rule.
bool WordStartsWith(std::string_view text, uint8_t ch);

}  // namespace zipnav
