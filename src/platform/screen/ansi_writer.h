#pragma once
// The presenter's byte writer: turns the video memory into ANSI output that brings a
// terminal from the frame sent last to this one. Pure: it only builds bytes.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/screen/screen.h"

namespace zipnav {

enum class ColourMode : uint8_t { Indexed, TrueColor };
// How the cursor's shape is set: DECSCUSR, or the Linux console's own CSI ? n c.
enum class CursorCodes : uint8_t { kDecscusr, kLinuxConsole };

// The fewest terminal rows the screen is shown in: tmux's status line takes one of an 80x24
// window's.
constexpr int kMinimumRows = kScreenRows - 2;

// Which rows of the 80x25 screen the terminal shows, and where: all 25 on a terminal of 25
// rows or more, 24 or 23 of them on one of 24 or 23 (from row 1, or up to row 25), placed
// after col_offset columns and row_offset rows so that the screen stands centred.
struct View {
  int first_row = 1;
  int rows = kScreenRows;
  int col_offset = 0, row_offset = 0;
  int LastRow() const { return first_row + rows - 1; }
  bool operator==(const View&) const = default;
};

// The view of a terminal of cols x rows, nullopt when it is too small for one (narrower
// than 80 or lower than 23). keep_row, 1 or 25, is the edge row a shorter view must show.
std::optional<View> FitView(int cols, int rows, int keep_row);

// The edge row a shorter view must keep: the cursor's, when it shows on row 1 or 25;
// otherwise the edge row the program wrote last.
int RowInUse(const Screen& screen);

class AnsiWriter {
 public:
  explicit AnsiWriter(ColourMode mode = ColourMode::Indexed,
                      CursorCodes cursor_codes = CursorCodes::kDecscusr);
  ColourMode colour_mode() const { return mode_; }
  // The terminal has shown it takes other colours: the next update repaints in them.
  void SetColourMode(ColourMode mode);

  // Only the changed cells of the view, the cursor moves they need, the colour fields that
  // differ, and the cursor's place and shape. Empty when nothing changed. A view other than
  // the last one repaints everything, the terminal's cells outside it cleared.
  std::string Update(const Screen& screen, const View& view = {});
  // What the terminal shows is unknown (start, resume, resize): the next update repaints
  // everything.
  void Invalidate();
  // Whether a cursor shape has gone out since the last ForgetShapeSent: only then does the
  // terminal need its own shape back.
  bool ShapeSent() const { return shape_sent_; }
  void ForgetShapeSent() { shape_sent_ = false; }

 private:
  void MoveTo(int col, int row);  // a screen cell, placed by the view
  void SetPen(uint8_t attr);
  void AppendColour(uint8_t colour, bool background);
  void UpdateCursor(const Screen& screen);

  ColourMode mode_;
  CursorCodes cursor_codes_;
  View view_;
  std::array<std::string, 256> glyphs_;  // CP437 -> UTF-8
  std::optional<std::array<Cell, kScreenCells>> sent_;
  std::optional<uint8_t> pen_;  // the attribute the terminal draws with
  int row_ = 0, col_ = 0;       // the terminal's cursor (terminal cells); 0 when unknown
  std::optional<bool> cursor_visible_;
  std::optional<CursorShape> cursor_style_;  // Normal or Block
  bool shape_sent_ = false;
  std::string out_;
};

}  // namespace zipnav
