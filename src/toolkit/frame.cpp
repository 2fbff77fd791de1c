#include "toolkit/frame.h"

#include <algorithm>

namespace zipnav {

void DrawFrame(Screen& screen, Rect in, uint8_t attr, const FrameChars& chars) {
  const int left = in.x1 - 1, right = in.x2 + 1, top = in.y1 - 1, bottom = in.y2 + 1;
  screen.Put(left, top, {chars.top_left, attr});
  screen.Put(right, top, {chars.top_right, attr});
  screen.Put(left, bottom, {chars.bottom_left, attr});
  screen.Put(right, bottom, {chars.bottom_right, attr});
  for (int col = in.x1; col <= in.x2; ++col) {
    screen.Put(col, top, {chars.horizontal, attr});
    screen.Put(col, bottom, {chars.horizontal, attr});
  }
  for (int row = in.y1; row <= in.y2; ++row) {
    screen.Put(left, row, {chars.vertical, attr});
    screen.Put(right, row, {chars.vertical, attr});
  }
}

void DrawTitle(Screen& screen, Rect in, std::string_view title, uint8_t attr) {
  const int width = in.x2 - in.x1 + 1;
  const int start = in.x1 + std::max(0, (width - static_cast<int>(title.size())) / 2);
  screen.PutText(start, in.y1 - 1, title, attr);
}

void DrawShadow(Screen& screen, Rect in, uint8_t attr) {
  for (int row = in.y1; row <= in.y2 + 1; ++row)
    for (int col = in.x2 + 2; col <= in.x2 + 3; ++col) screen.SetAttr(col, row, attr);
  for (int col = in.x1 + 1; col <= in.x2 + 3; ++col) screen.SetAttr(col, in.y2 + 2, attr);
}

Rect ShadowedArea(Rect in) { return Rect{in.x1 - 1, in.y1 - 1, in.x2 + 3, in.y2 + 2}; }

}  // namespace zipnav
