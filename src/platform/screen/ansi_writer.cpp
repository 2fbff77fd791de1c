#include "platform/screen/ansi_writer.h"

#include "platform/dos/cp437.h"
#include "platform/dos/vga_palette.h"

namespace zipnav {

namespace {

// BIOS colours keep blue in bit 0 and red in bit 2; ANSI the other way round.
int AnsiIndex(uint8_t colour) { return (colour & 2) | (colour & 1) << 2 | (colour & 4) >> 2; }

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

}  // namespace

std::optional<View> FitView(int cols, int rows, int keep_row) {
  if (cols < kScreenColumns || rows < kMinimumRows) return std::nullopt;
  const int col_offset = (cols - kScreenColumns) / 2;
  if (rows >= kScreenRows) return View{1, kScreenRows, col_offset, (rows - kScreenRows) / 2};
  // The rows that give way are those at the other edge: the title and the shade row under it
  // on the main screen; the advert and the shade row over it on the description screen, the
  // viewer's bottom frame. Every popup and prompt lies on rows 3 to 23, the viewer's on 1 and 2.
  return View{keep_row == 1 ? 1 : kScreenRows - rows + 1, rows, col_offset, 0};
}

int RowInUse(const Screen& screen) {
  const int cursor_row = screen.CursorRow();
  if (screen.GetCursorShape() != CursorShape::Hidden &&
      (cursor_row == 1 || cursor_row == kScreenRows))
    return cursor_row;
  return screen.LastEdgeRowWritten();
}

AnsiWriter::AnsiWriter(ColourMode mode, CursorCodes cursor_codes)
    : mode_(mode), cursor_codes_(cursor_codes) {
  for (int ch = 0; ch < 256; ++ch) AppendUtf8(glyphs_[ch], Cp437ToUnicode(static_cast<uint8_t>(ch)));
}

void AnsiWriter::SetColourMode(ColourMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  Invalidate();
}

void AnsiWriter::Invalidate() {
  sent_.reset();
  pen_.reset();
  row_ = col_ = 0;
  cursor_visible_.reset();
  cursor_style_.reset();
}

std::string AnsiWriter::Update(const Screen& screen, const View& view) {
  out_.clear();
  if (view != view_) {
    view_ = view;
    sent_.reset();
  }
  const auto cells = screen.Cells();
  const bool repaint = !sent_;
  if (repaint) {
    // Clears what lies around the screen on a larger terminal too, in its own colours.
    out_ += "\x1b[0m\x1b[2J";
    pen_.reset();
    sent_.emplace();
  }
  for (int row = view_.first_row; row <= view_.LastRow(); ++row) {
    for (int col = 1; col <= kScreenColumns; ++col) {
      const int i = (row - 1) * kScreenColumns + (col - 1);
      if (!repaint && cells[i] == (*sent_)[i]) continue;
      MoveTo(col, row);
      SetPen(cells[i].attr);
      out_ += glyphs_[cells[i].ch];
      (*sent_)[i] = cells[i];
      // After the last column the cursor waits at the edge (or beyond, on a wider
      // terminal): its column is not known, its row is.
      col_ = col < kScreenColumns ? col_ + 1 : 0;
    }
  }
  UpdateCursor(screen);
  return out_;
}

void AnsiWriter::MoveTo(int screen_col, int screen_row) {
  const int col = screen_col + view_.col_offset;
  const int row = screen_row - view_.first_row + 1 + view_.row_offset;
  if (row == row_ && col == col_) return;
  if (row == row_ && col_ != 0 && col > col_) {
    out_ += "\x1b[";
    if (col - col_ > 1) AppendNumber(out_, col - col_);
    out_ += 'C';
  } else if (col == 1 && row_ != 0 && row == row_ + 1) {
    out_ += "\r\n";
  } else {
    out_ += "\x1b[";
    if (row != 1 || col != 1) AppendNumber(out_, row);
    if (col != 1) {
      out_ += ';';
      AppendNumber(out_, col);
    }
    out_ += 'H';
  }
  row_ = row;
  col_ = col;
}

void AnsiWriter::AppendColour(uint8_t colour, bool background) {
  out_ += ';';
  if (mode_ == ColourMode::TrueColor) {
    out_ += background ? "48;2" : "38;2";
    for (uint8_t part : kVgaRgb[colour]) {
      out_ += ';';
      AppendNumber(out_, part);
    }
  } else if (background) {
    AppendNumber(out_, 40 + AnsiIndex(colour));
  } else {
    // Bright colours as their own numbers, not as bold, which some terminals draw thicker.
    AppendNumber(out_, (colour & 8 ? 90 : 30) + AnsiIndex(colour & 7));
  }
}

void AnsiWriter::SetPen(uint8_t attr) {
  if (pen_ == attr) return;
  const size_t start = out_.size();
  out_ += "\x1b[";
  const uint8_t fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  const bool blink = attr & 0x80;
  if (!pen_) {
    out_ += '0';  // from a known state: nothing bold or underlined left over
    AppendColour(fg, false);
    AppendColour(bg, true);
    if (blink) out_ += ";5";
  } else {
    if (fg != (*pen_ & 0x0F)) AppendColour(fg, false);
    if (bg != ((*pen_ >> 4) & 0x07)) AppendColour(bg, true);
    if (blink != bool(*pen_ & 0x80)) out_ += blink ? ";5" : ";25";
    out_.erase(start + 2, 1);  // the first field's separator
  }
  out_ += 'm';
  pen_ = attr;
}

void AnsiWriter::UpdateCursor(const Screen& screen) {
  const CursorShape shape = screen.GetCursorShape();
  const int row = screen.CursorRow();
  if (shape == CursorShape::Hidden || row < view_.first_row || row > view_.LastRow()) {
    if (cursor_visible_ != false) out_ += "\x1b[?25l";
    cursor_visible_ = false;
    return;
  }
  MoveTo(screen.CursorCol(), screen.CursorRow());
  // DECSCUSR: blinking underline for the normal cursor, blinking block for insert mode. The
  // Linux console's sizes: 2 underline, 6 full block.
  if (cursor_style_ != shape) {
    const bool block = shape == CursorShape::Block;
    if (cursor_codes_ == CursorCodes::kLinuxConsole) out_ += block ? "\x1b[?6c" : "\x1b[?2c";
    else out_ += block ? "\x1b[1 q" : "\x1b[3 q";
    shape_sent_ = true;
  }
  cursor_style_ = shape;
  if (cursor_visible_ != true) out_ += "\x1b[?25h";
  cursor_visible_ = true;
}

}  // namespace zipnav
