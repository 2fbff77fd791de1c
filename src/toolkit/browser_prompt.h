#pragma once
// The browser's one-line questions ("Search for: ", "Line number: " ...), asked on one
// screen row: the prompt, then an edit field to the end of the given width.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keyboard/keyboard.h"
#include "platform/screen/screen.h"

namespace zipnav {

struct PromptPlace {
  int col = 1, row = 1, width = kScreenColumns;
  uint8_t attr = 0x0F;
};

// Enter gives the text typed, Esc nothing. The field starts with initial (the previous
// answer): Enter alone gives it again, the first typed character replaces it whole, and the
// editing keys change it. Typed characters are CP437 bytes; at most max_length of them.
std::optional<std::string> AskLine(Screen& screen, Keyboard& keyboard, PromptPlace place,
                                   std::string_view prompt, std::string initial,
                                   size_t max_length = 80);

// Shows a one-line note in the same place (no wait).
void ShowNote(Screen& screen, PromptPlace place, std::string_view text);

}  // namespace zipnav
