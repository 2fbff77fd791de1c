#pragma once
// Video memory of the 80x25 colour text screen and the text window used for plain output.
// The cells are the truth; a presenter (terminal.h) turns them into terminal bytes.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zipnav {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCells = kScreenColumns * kScreenRows;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

enum class CursorShape : uint8_t { Normal, Hidden, Block };

// Inclusive rectangle in 1-based screen columns and rows.
struct Rect {
  int x1 = 1, y1 = 1, x2 = kScreenColumns, y2 = kScreenRows;
  bool operator==(const Rect&) const = default;
};

class Screen {
 public:
  Screen();

  // Direct cell access, 1-based; writes outside the screen are dropped, reads give a blank.
  Cell At(int col, int row) const;
  void Put(int col, int row, Cell cell);
  void PutText(int col, int row, std::string_view text, uint8_t attr);
  void SetAttr(int col, int row, uint8_t attr);
  // The cell array row after row, as the packed-image decoder addresses it. Taking it to
  // write counts as writing every row.
  std::span<Cell, kScreenCells> Cells() {
    last_edge_row_ = kScreenRows;
    return cells_;
  }
  std::span<const Cell, kScreenCells> Cells() const { return cells_; }

  struct Saved {
    Rect rect;
    std::vector<Cell> cells;
  };
  Saved Save(Rect rect) const;  // clipped to the screen
  Saved SaveAll() const { return Save(Rect{}); }
  void Restore(const Saved& saved);

  // Text window: plain output runs on inside it like a terminal.
  void SetWindow(Rect window);  // also homes the cursor to the window's top left
  Rect Window() const { return window_; }
  void SetTextAttr(uint8_t attr) { text_attr_ = attr; }
  uint8_t TextAttr() const { return text_attr_; }

  // Cursor in absolute screen coordinates.
  void SetCursor(int col, int row);
  int CursorCol() const { return cursor_col_; }
  int CursorRow() const { return cursor_row_; }
  void SetCursorShape(CursorShape shape) { cursor_shape_ = shape; }
  CursorShape GetCursorShape() const { return cursor_shape_; }

  // Writes at the cursor in the text attribute: wraps after the window's last column, "\n"
  // goes to the next row's first column ("\r" to this row's first), and the window
  // scrolls up when the cursor passes its bottom row.
  void Write(std::string_view text);
  void ClearWindow();  // blanks in the text attribute, cursor home
  void ClearToEndOfLine();
  void Fill(Rect rect, Cell cell);

  // Of the first and the last row, the one written last (a write over both counts for the
  // last): what the program has just shown there is in use, so a 24-row view of the screen
  // keeps it and lets the other row scroll away.
  int LastEdgeRowWritten() const { return last_edge_row_; }

 private:
  void NewLine();
  std::array<Cell, kScreenCells> cells_{};
  Rect window_{};
  uint8_t text_attr_ = 0x07;
  int cursor_col_ = 1, cursor_row_ = 1;
  CursorShape cursor_shape_ = CursorShape::Normal;
  int last_edge_row_ = kScreenRows;
};

}  // namespace zipnav
