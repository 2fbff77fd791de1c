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

class AnsiWriter {
 public:
  explicit AnsiWriter(ColourMode mode = ColourMode::Indexed);

  // Only the changed cells, the cursor moves they need, the colour fields that differ, and
  // the cursor's place and shape. Empty when nothing changed.
  std::string Update(const Screen& screen);
  // What the terminal shows is unknown (start, resume, resize): the next update repaints
  // everything.
  void Invalidate();
  // Whether a cursor shape has gone out since the last ForgetShapeSent: only then does the
  // terminal need its own shape back.
  bool ShapeSent() const { return shape_sent_; }
  void ForgetShapeSent() { shape_sent_ = false; }

 private:
  void MoveTo(int col, int row);
  void SetPen(uint8_t attr);
  void AppendColour(uint8_t colour, bool background);
  void UpdateCursor(const Screen& screen);

  ColourMode mode_;
  std::array<std::string, 256> glyphs_;  // CP437 -> UTF-8
  std::optional<std::array<Cell, kScreenCells>> sent_;
  std::optional<uint8_t> pen_;  // the attribute the terminal draws with
  int row_ = 0, col_ = 0;       // the terminal's cursor; 0 when unknown
  std::optional<bool> cursor_visible_;
  std::optional<CursorShape> cursor_style_;  // Normal or Block
  bool shape_sent_ = false;
  std::string out_;
};

}  // namespace zipnav
