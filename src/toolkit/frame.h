#pragma once
// Drawing of framed windows shared by the toolkit's components: the frame around an
// interior, its title and the see-through shadow.
#include <cstdint>
#include <string_view>

#include "platform/screen/screen.h"

namespace zipnav {

// The frame characters: single vertical and double horizontal lines (╒ ╕ ╘ ╛ ═ │).
struct FrameChars {
  uint8_t top_left = 0xD5, top_right = 0xB8, bottom_left = 0xD4, bottom_right = 0xBE;
  uint8_t horizontal = 0xCD, vertical = 0xB3;
};

// Draws the frame one cell around the interior rectangle.
void DrawFrame(Screen& screen, Rect interior, uint8_t attr, const FrameChars& chars = {});
// Title on the top frame row from column x1 + max(0, (w - L) div 2).
void DrawTitle(Screen& screen, Rect interior, std::string_view title, uint8_t attr);
// Shadow right (columns x2+2..x2+3, rows y1..y2+1) and below (row y2+2, columns
// x1+1..x2+3): the cells keep their characters and take the shadow attribute.
void DrawShadow(Screen& screen, Rect interior, uint8_t attr);
// The rectangle the shadow of an interior covers, frame included (for saving the screen).
Rect ShadowedArea(Rect interior);

}  // namespace zipnav
