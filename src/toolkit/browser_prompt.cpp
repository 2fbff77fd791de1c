#include "toolkit/browser_prompt.h"

#include <algorithm>

#include "platform/keyboard/keys.h"

namespace zipnav {

namespace {
// 0xE0 with a scan code is a grey cursor key, not the character alpha.
bool IsGreyKey(uint16_t code) { return (code & 0xFF) == 0xE0 && (code >> 8) != 0; }

void Draw(Screen& screen, PromptPlace place, std::string_view prompt, const std::string& text,
          size_t cursor) {
  const int prompt_len = std::min<int>(static_cast<int>(prompt.size()), place.width - 2);
  const int field_col = place.col + prompt_len;
  const int field_width = place.width - prompt_len;
  // The field scrolls so that the cursor stays inside it.
  const size_t first = cursor >= static_cast<size_t>(field_width)
                           ? cursor - static_cast<size_t>(field_width) + 1
                           : 0;
  screen.PutText(place.col, place.row, prompt.substr(0, static_cast<size_t>(prompt_len)),
                 place.attr);
  for (int i = 0; i < field_width; ++i) {
    const size_t at = first + static_cast<size_t>(i);
    const uint8_t ch = at < text.size() ? static_cast<uint8_t>(text[at]) : ' ';
    screen.Put(field_col + i, place.row, Cell{ch, place.attr});
  }
  screen.SetCursor(field_col + static_cast<int>(cursor - first), place.row);
}
}  // namespace

std::optional<std::string> AskLine(Screen& screen, Keyboard& keyboard, PromptPlace place,
                                   std::string_view prompt, std::string initial,
                                   size_t max_length) {
  std::string text = std::move(initial);
  if (text.size() > max_length) text.resize(max_length);
  size_t cursor = text.size();
  // The previous answer stands until the user either edits it or types over it whole.
  bool offered = !text.empty();
  const CursorShape shape = screen.GetCursorShape();
  screen.SetCursorShape(CursorShape::Normal);
  std::optional<std::string> answer;
  for (;;) {
    Draw(screen, place, prompt, text, cursor);
    const uint16_t code = keyboard.ReadTextKey();
    const uint8_t ch = code & 0xFF;
    if (code == key::kEnter || ch == '\r') {
      answer = text;
      break;
    }
    if (code == key::kEsc) break;
    const bool printable = ch >= 0x20 && !IsGreyKey(code);
    if (offered && printable) {
      text.clear();
      cursor = 0;
    }
    offered = false;
    if (code == key::kBackspace) {
      if (cursor > 0) text.erase(--cursor, 1);
    } else if (code == key::kDel) {
      if (cursor < text.size()) text.erase(cursor, 1);
    } else if (code == key::kLeft) {
      if (cursor > 0) --cursor;
    } else if (code == key::kRight) {
      if (cursor < text.size()) ++cursor;
    } else if (code == key::kHome) {
      cursor = 0;
    } else if (code == key::kEnd) {
      cursor = text.size();
    } else if (printable && text.size() < max_length) {
      text.insert(cursor++, 1, static_cast<char>(ch));
    }
  }
  screen.SetCursorShape(shape);
  return answer;
}

void ShowNote(Screen& screen, PromptPlace place, std::string_view text) {
  const std::string cut(text.substr(0, static_cast<size_t>(std::max(0, place.width))));
  screen.PutText(place.col, place.row, cut, place.attr);
}

}  // namespace zipnav
