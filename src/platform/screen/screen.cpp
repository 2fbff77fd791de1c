#include "platform/screen/screen.h"

#include <algorithm>

namespace zipnav {

namespace {
bool OnScreen(int col, int row) {
  return col >= 1 && col <= kScreenColumns && row >= 1 && row <= kScreenRows;
}
int Index(int col, int row) { return (row - 1) * kScreenColumns + (col - 1); }
}  // namespace

Screen::Screen() { cells_.fill(Cell{}); }

Cell Screen::At(int col, int row) const {
  return OnScreen(col, row) ? cells_[Index(col, row)] : Cell{};
}

void Screen::Put(int col, int row, Cell cell) {
  if (!OnScreen(col, row)) return;
  cells_[Index(col, row)] = cell;
  if (row == 1 || row == kScreenRows) last_edge_row_ = row;
}

void Screen::PutText(int col, int row, std::string_view text, uint8_t attr) {
  for (char c : text) Put(col++, row, Cell{static_cast<uint8_t>(c), attr});
}

void Screen::SetAttr(int col, int row, uint8_t attr) {
  if (!OnScreen(col, row)) return;
  cells_[Index(col, row)].attr = attr;
  if (row == 1 || row == kScreenRows) last_edge_row_ = row;
}

Screen::Saved Screen::Save(Rect rect) const {
  rect.x1 = std::max(rect.x1, 1);
  rect.y1 = std::max(rect.y1, 1);
  rect.x2 = std::min(rect.x2, kScreenColumns);
  rect.y2 = std::min(rect.y2, kScreenRows);
  Saved saved{rect, {}};
  for (int row = rect.y1; row <= rect.y2; ++row)
    for (int col = rect.x1; col <= rect.x2; ++col) saved.cells.push_back(At(col, row));
  return saved;
}

void Screen::Restore(const Saved& saved) {
  size_t i = 0;
  for (int row = saved.rect.y1; row <= saved.rect.y2; ++row)
    for (int col = saved.rect.x1; col <= saved.rect.x2 && i < saved.cells.size(); ++col)
      Put(col, row, saved.cells[i++]);
}

void Screen::SetWindow(Rect window) {
  window.x1 = std::clamp(window.x1, 1, kScreenColumns);
  window.y1 = std::clamp(window.y1, 1, kScreenRows);
  window.x2 = std::clamp(window.x2, window.x1, kScreenColumns);
  window.y2 = std::clamp(window.y2, window.y1, kScreenRows);
  window_ = window;
  SetCursor(window.x1, window.y1);
}

void Screen::SetCursor(int col, int row) {
  cursor_col_ = std::clamp(col, 1, kScreenColumns);
  cursor_row_ = std::clamp(row, 1, kScreenRows);
}

void Screen::NewLine() {
  cursor_col_ = window_.x1;
  if (cursor_row_ < window_.y2) {
    ++cursor_row_;
    return;
  }
  for (int row = window_.y1; row < window_.y2; ++row)
    for (int col = window_.x1; col <= window_.x2; ++col) Put(col, row, At(col, row + 1));
  for (int col = window_.x1; col <= window_.x2; ++col)
    Put(col, window_.y2, Cell{' ', text_attr_});
}

void Screen::Write(std::string_view text) {
  for (char c : text) {
    if (c == '\n') {
      NewLine();
    } else if (c == '\r') {
      cursor_col_ = window_.x1;
    } else {
      Put(cursor_col_, cursor_row_, Cell{static_cast<uint8_t>(c), text_attr_});
      if (cursor_col_ < window_.x2) {
        ++cursor_col_;
      } else {
        NewLine();
      }
    }
  }
}

void Screen::ClearWindow() {
  Fill(window_, Cell{' ', text_attr_});
  SetCursor(window_.x1, window_.y1);
}

void Screen::ClearToEndOfLine() {
  for (int col = cursor_col_; col <= window_.x2; ++col)
    Put(col, cursor_row_, Cell{' ', text_attr_});
}

void Screen::Fill(Rect rect, Cell cell) {
  for (int row = rect.y1; row <= rect.y2; ++row)
    for (int col = rect.x1; col <= rect.x2; ++col) Put(col, row, cell);
}

}  // namespace zipnav
