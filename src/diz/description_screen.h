#pragma once
// The FILE_ID.DIZ screen: the work file c:\file_id.diz shown in a 46 x 17 text area, view
// mode with its keys, modify mode (an overwrite editor on the screen cells themselves) and
// saving into the panel's current archive.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen/screen.h"
#include "program/context.h"

namespace zipnav {

// What one opening of the screen knows beside the text itself.
struct DescriptionState {
  int loaded_line_count = 0;  // lines the last load or logo put in; typing never changes it
  bool id_line_shown = false;  // by the view-mode toggle
  int id_line_row = 0;         // the screen row it was written on
  std::string id_line_text;    // that row as the toggle left it
  Screen::Saved under_id_line;  // that row before, given back by the second toggle
  // The text as the archive holds it (loaded or last stored): leaving asks when it differs.
  std::vector<std::string> stored_text;
  bool archive_has_description = false;
};

// Draws the screen over the work file (empty when there is none) and runs view mode until
// the user leaves. The caller restores the screen it had.
void OpenDescriptionScreen(Context& context);
// Modify mode, until Esc or F5.
void EditDescription(Context& context, DescriptionState& state);
// Writes the text area to the work file and stores it in the archive with PKZIP -a; an
// all-blank area instead offers to remove the archive's description. True when the archive
// now holds what the screen shows.
bool SaveDescription(Context& context, DescriptionState& state);
// "Co-Ord X:nn" and "Y:nn" on row 1 for a cursor cell.
void ShowCursorPosition(Screen& screen, int x, int y);
// Whether a key types its character into the text: a printable character as its own key
// gives it, or any character entered with Alt and the keypad (scan code 0). Alt and Ctrl
// combinations, Tab and the keypad's own keys type nothing.
bool TypesIntoText(uint16_t key);

}  // namespace zipnav
