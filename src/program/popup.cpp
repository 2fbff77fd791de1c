#include "program/popup.h"

#include <algorithm>
#include <vector>

#include "platform/keyboard/keys.h"
#include "program/reports.h"

namespace zipnav {

namespace {

void OpenInSlot(Ui& ui, std::unique_ptr<Window>& slot, Rect interior, std::string_view title,
                int colour_set) {
  if (slot) slot->Close();  // callers close first; never leave a window unclosed
  const ColourSet& colours = ui.colour_sets.at(static_cast<size_t>(colour_set));
  slot = std::make_unique<Window>(ui.platform.screen, ui.platform.speaker, interior, colours,
                                  std::string(title));
  slot->Open();
}

void CloseSlot(Ui& ui, std::unique_ptr<Window>& slot) {
  if (slot) slot->Close();
  slot.reset();
  KeyClick(ui.platform.speaker);
}

// The fixed messages that wait for a key and close themselves.
void ShowAndWait(Ui& ui, Rect interior, std::string_view title, std::string_view lines) {
  OpenPopup(ui, interior.x1, interior.y1, interior.x2, interior.y2, title, 2);
  ui.platform.screen.Write(lines);
  ui.platform.screen.SetCursorShape(CursorShape::Hidden);
  AttentionTone(ui.platform.speaker);
  ui.platform.keyboard.ReadKey();
  KeyClick(ui.platform.speaker);
  ClosePopup(ui);
}

}  // namespace

void OpenPopup(Ui& ui, int x1, int y1, int x2, int y2, std::string_view title, int colour_set) {
  OpenInSlot(ui, ui.popup, Rect{x1, y1, x2, y2}, title, colour_set);
}

void ClosePopup(Ui& ui) { CloseSlot(ui, ui.popup); }

void OpenSecondPopup(Ui& ui, int x1, int y1, int x2, int y2, std::string_view title,
                     int colour_set) {
  OpenInSlot(ui, ui.second_popup, Rect{x1, y1, x2, y2}, title, colour_set);
}

void CloseSecondPopup(Ui& ui) { CloseSlot(ui, ui.second_popup); }

void ShowCenteredMessage(Ui& ui, int half_width, std::string_view title, std::string_view text,
                         int colour_set) {
  // Text that reaches the interior's last cell scrolls the one row away: widen the popup.
  half_width = std::max(half_width, static_cast<int>(text.size() + 1) / 2);
  OpenPopup(ui, 40 - half_width, 14, 40 + half_width, 14, title, colour_set);
  ui.platform.screen.Write(text);
  ui.platform.screen.SetCursorShape(CursorShape::Hidden);
}

void ShowCenteredNotice(Ui& ui, int half_width, std::string_view title, std::string_view text) {
  ShowCenteredMessage(ui, half_width, title, text, 2);
  AttentionTone(ui.platform.speaker);
  ui.platform.keyboard.ReadKey();
  ClosePopup(ui);
}

void ShowNotZipError(Ui& ui) {
  ShowAndWait(ui, Rect{27, 12, 52, 15}, "Error!",
              "The file you have selected"
              "does not have the  correct"
              ".ZIP extension. Please try"
              "a proper ZIP type file.");
}

void ShowHiddenHelp(Ui& ui) {
  // The last two lines: marking all for terminals that send Ctrl+Enter as plain Enter.
  ShowAndWait(ui, Rect{27, 12, 53, 20}, "Secret Help!",
              "ALT+A - Add file to ZIP    "
              "ALT+C - Create new ZIP     "
              "ALT+H - This Help Screen!  "
              "ALT+R - Rename chosen File "
              "ALT+M - Move a file to ??? "
              "ALT+T - Add VEXOR to ZIP!  "
              "ALT+V - View Int Text File "
              "CTRL+J - Mark/Unmark All   "
              "  or ALT+ENTER, CTRL+ENTER");
}

void ShowModifyOnlyNotice(Ui& ui) {
  OpenPopup(ui, 10, 12, 47, 13, "Sorry!", 1);
  ui.platform.screen.Write(
      " You have just pressed a key that can\n"
      " only be used when you're in MODIFY!!");
  ui.platform.screen.SetCursorShape(CursorShape::Hidden);
}

YesNo AskAreYouSureOrBack(Ui& ui, std::string_view title) {
  Screen& screen = ui.platform.screen;
  ShowCenteredMessage(ui, 11, title, " Are You Sure (Y/N) ?", 2);
  screen.SetCursor(50, 14);
  screen.SetCursorShape(CursorShape::Normal);
  AttentionTone(ui.platform.speaker);
  return ReadYesNo(ui);
}

bool AskAreYouSure(Ui& ui, std::string_view title) {
  return AskAreYouSureOrBack(ui, title) == YesNo::kYes;
}

void DropTypedAhead(Ui& ui) {
  Keyboard& keyboard = ui.platform.keyboard;
  while (keyboard.KeyPressed()) keyboard.ReadKey();
}

YesNo ReadYesNo(Ui& ui) {
  Keyboard& keyboard = ui.platform.keyboard;
  for (;;) {
    const uint8_t ch = keyboard.ReadChar();
    KeyClick(ui.platform.speaker);
    if (ch == 0) {
      // The scan code that follows is no answer: Shift+F6 would read as 'Y'.
      keyboard.ReadChar();
      KeyClick(ui.platform.speaker);
      continue;
    }
    if (ch == 'Y' || ch == 'y') return YesNo::kYes;
    if (ch == 'N' || ch == 'n') return YesNo::kNo;
    if (ch == 0x1B) return YesNo::kEsc;
  }
}

bool AskYesNo(Ui& ui) { return ReadYesNo(ui) == YesNo::kYes; }

namespace {

// The field's cells as the user edits them. typed marks the cells holding a typed
// character, which the asterisk echo hides.
struct FieldText {
  std::vector<uint8_t> chars;
  std::vector<bool> typed;

  void DeleteAt(size_t p) {  // p 0-based
    chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(p));
    typed.erase(typed.begin() + static_cast<std::ptrdiff_t>(p));
    chars.push_back(' ');
    typed.push_back(false);
  }
  void OpenAt(size_t p) {  // the last cell's character is lost
    chars.insert(chars.begin() + static_cast<std::ptrdiff_t>(p), ' ');
    typed.insert(typed.begin() + static_cast<std::ptrdiff_t>(p), false);
    chars.pop_back();
    typed.pop_back();
  }
};

bool TypesCharacter(uint16_t key) { return key <= 0x3600 || key == key::kSpace; }

// The field's editing; ended_by receives the key that ended it (Enter or Esc).
std::string EditField(Ui& ui, int width, int col, int row, uint8_t attr,
                      const FieldOptions& options, uint16_t& ended_by) {
  Screen& screen = ui.platform.screen;
  const int capacity = std::max(width, options.capacity);
  FieldText field;
  for (int c = 0; c < capacity; ++c) {
    field.chars.push_back(c < width ? screen.At(col + c, row).ch : uint8_t{' '});
    field.typed.push_back(false);
  }
  int left = 0;  // the character shown in the first cell (0-based)
  // Rewrites the characters first..last (0-based) that are in view, in the field attribute.
  auto draw = [&](int first, int last) {
    for (int c = std::max(first, left); c <= std::min(last, left + width - 1); ++c) {
      const bool hide = options.echo == FieldEcho::kAsterisks && field.typed[static_cast<size_t>(c)];
      screen.Put(col + c - left, row,
                 Cell{hide ? uint8_t{'*'} : field.chars[static_cast<size_t>(c)], attr});
    }
  };
  // Where End goes: the last cell, or in a field that scrolls, just after the text.
  auto end = [&] {
    if (capacity == width) return width;
    int last = capacity;
    while (last > 0 && field.chars[static_cast<size_t>(last - 1)] <= 0x20) --last;
    return std::min(capacity, last + 1);
  };

  int p = 1;
  bool insert = false;
  screen.SetCursorShape(CursorShape::Normal);
  for (;;) {
    if (p - 1 < left || p - 1 >= left + width) {
      left = p - 1 < left ? p - 1 : p - width;
      draw(left, left + width - 1);
    }
    screen.SetCursor(col + p - 1 - left, row);
    const uint16_t key = ui.platform.keyboard.ReadTextKey();
    if (key == key::kEsc || key == key::kEnter) {
      ended_by = key;
      break;
    }
    switch (key) {
      case key::kHome: case key::kDown: case key::kPgDn: p = 1; break;
      case key::kEnd: case key::kUp: case key::kPgUp: p = end(); break;
      case key::kLeft: case key::kTab: if (p > 1) --p; break;
      case key::kRight: if (p < capacity) ++p; break;
      case key::kBackspace:
        if (p > 1) {
          --p;
          field.DeleteAt(static_cast<size_t>(p - 1));
          draw(p - 1, capacity - 1);
        }
        break;
      case key::kDel:
        field.DeleteAt(static_cast<size_t>(p - 1));
        draw(p - 1, capacity - 1);
        break;
      case key::kIns:
        insert = !insert;
        screen.SetCursorShape(insert ? CursorShape::Block : CursorShape::Normal);
        break;
      default:
        if (!TypesCharacter(key)) break;
        if (options.chars == FieldChars::kPrintable && !IsPrintable(static_cast<uint8_t>(key & 0xFF)))
          break;
        if (insert) field.OpenAt(static_cast<size_t>(p - 1));
        field.chars[static_cast<size_t>(p - 1)] = static_cast<uint8_t>(key & 0xFF);
        field.typed[static_cast<size_t>(p - 1)] = true;
        draw(p - 1, insert ? capacity - 1 : p - 1);
        if (p < capacity) ++p;
        break;
    }
  }
  screen.SetCursorShape(CursorShape::Hidden);

  std::string text(field.chars.begin(), field.chars.end());
  while (!text.empty() && static_cast<uint8_t>(text.back()) <= 0x20) text.pop_back();
  return text;
}

}  // namespace

std::string InputField(Ui& ui, int width, int col, int row, uint8_t attr,
                       const FieldOptions& options) {
  uint16_t ended_by = 0;
  return EditField(ui, width, col, row, attr, options, ended_by);
}

std::optional<std::string> PromptField(Ui& ui, int width, int col, int row, uint8_t attr,
                                       const FieldOptions& options) {
  uint16_t ended_by = 0;
  std::string text = EditField(ui, width, col, row, attr, options, ended_by);
  if (ended_by == key::kEsc) return std::nullopt;
  return text;
}

}  // namespace zipnav
