#pragma once
// The percentage line of the runs over marked files, on screen row 1.
#include <string>
#include <string_view>

#include "platform/screen/screen.h"

namespace zipnav {

// lead, then i of count as a whole percentage (halves rounded up) right-aligned in 3
// characters, then "%": 1 of 3 gives " 33", 1 of 8 " 13".
std::string ProgressText(std::string_view lead, int i, int count);
// Writes text at column 1 of row 1 in 0x1F.
void ShowProgress(Screen& screen, std::string_view text);

}  // namespace zipnav
