#pragma once
// The description's text area on the screen: 17 rows of 46 cells from column 6 of row 6.
// Its characters are the document; attributes are written but never read back.
#include <string>
#include <string_view>

#include "platform/screen/screen.h"

namespace zipnav {

inline constexpr int kTextLeft = 6, kTextRight = 51;  // columns
inline constexpr int kTextTop = 6, kTextBottom = 22;  // rows
inline constexpr int kTextWidth = kTextRight - kTextLeft + 1;
inline constexpr int kTextRows = kTextBottom - kTextTop + 1;
inline constexpr uint8_t kTextAttr = 0x0F;

// 46 blanks on every row of the area.
void ClearTextArea(Screen& screen);
// Blanks one row of the area.
void ClearTextRow(Screen& screen, int row);
// Writes text from column 6 of a screen row; no more than the area's width.
void WriteTextRow(Screen& screen, int row, std::string_view text);
// The 46 characters of a row of the area.
std::string TextRow(const Screen& screen, int row);
// The work file a save writes: the rows up to the last one that is not blank, each as its
// 46 characters with CR LF.
std::string DescriptionFileText(const Screen& screen);

}  // namespace zipnav
