#pragma once
// The FILE_ID.DIZ screen: the work file c:\file_id.diz shown in a 46 x 17 text area, view
// mode with its keys, modify mode (an overwrite editor on the screen cells themselves) and
// saving into the panel's current archive.
#include <cstdint>

#include "app/context.h"

namespace zipnav {

// What one opening of the screen knows beside the text itself.
struct DescriptionState {
  int loaded_line_count = 0;  // lines the last load or logo put in; typing never changes it
  bool id_line_shown = false;  // by the view-mode toggle
  int id_line_row = 0;         // loaded_line_count when the ID line was shown
};

// Draws the screen over the work file (empty when there is none) and runs view mode until
// Esc. The caller restores the screen it had.
void OpenDescriptionScreen(Context& context);
// Modify mode, until Esc or F5.
void EditDescription(Context& context, DescriptionState& state);
// Writes the text area to the work file and stores it in the archive with PKZIP -a.
void SaveDescription(Context& context);
// "Co-Ord X:nn" and "Y:nn" on row 1 for a cursor cell.
void ShowCursorPosition(Screen& screen, int x, int y);
// Whether a key types its character into the text: every code up to 0x3600 and the space
// bar (the keys with their own action are handled before this rule).
bool TypesIntoText(uint16_t key);

}  // namespace zipnav
