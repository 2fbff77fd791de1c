// The presenter's bytes, and the screen a terminal (libvterm) builds from them.
#include <gtest/gtest.h>
#include <vterm.h>

#include <random>

#include "platform/dos/cp437.h"
#include "platform/screen/ansi_writer.h"

namespace zipnav {
namespace {

// The CP437 byte whose glyph this is (the control-character glyphs included).
uint8_t Cp437Of(char32_t cp) {
  for (int ch = 0x20; ch < 0x120; ++ch)
    if (Cp437ToUnicode(static_cast<uint8_t>(ch)) == cp) return static_cast<uint8_t>(ch);
  return '?';
}

// A terminal (80x25 unless told) fed with the writer's bytes.
class Vt {
 public:
  explicit Vt(int cols = kScreenColumns, int rows = kScreenRows) : vt_(vterm_new(rows, cols)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
    // Something on screen before us, as a shell would leave it.
    Feed("\x1b[44mleftover\x1b[0m");
  }
  ~Vt() { vterm_free(vt_); }
  void Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  // The BIOS attribute and CP437 character a cell shows.
  Cell At(int col, int row) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
    return Cell{Cp437Of(cell.chars[0] ? cell.chars[0] : U' '), static_cast<uint8_t>((cell.attrs.blink ? 0x80 : 0) |
                                                       Colour(cell.bg) << 4 | Colour(cell.fg))};
  }
  std::pair<int, int> Cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return {pos.col + 1, pos.row + 1};
  }

 private:
  uint8_t Colour(VTermColor colour) const {
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
      const int i = colour.indexed.idx;  // ANSI order: red in bit 0
      return static_cast<uint8_t>((i & 8) | (i & 1) << 2 | (i & 2) | (i & 4) >> 2);
    }
    constexpr uint8_t kVga[16][3] = {{0, 0, 0},       {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                                     {170, 0, 0},     {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                                     {85, 85, 85},    {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                                     {255, 85, 85},   {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
    for (uint8_t i = 0; i < 16; ++i)
      if (kVga[i][0] == colour.rgb.red && kVga[i][1] == colour.rgb.green && kVga[i][2] == colour.rgb.blue)
        return i;
    return 0xFF;
  }
  VTerm* vt_;
  VTermScreen* screen_;
};

// Every cell of the view where the view puts it; with a terminal size, every cell around
// the view blank.
void ExpectSame(const Vt& vt, const Screen& screen, const View& view = {}, int cols = 0,
                int rows = 0) {
  for (int row = view.first_row; row <= view.LastRow(); ++row) {
    for (int col = 1; col <= kScreenColumns; ++col) {
      Cell want = screen.At(col, row);
      if (want.ch == 0) want.ch = ' ';
      ASSERT_EQ(vt.At(col + view.col_offset, row - view.first_row + 1 + view.row_offset), want)
          << "column " << col << ", row " << row;
    }
  }
  for (int row = 1; row <= rows; ++row)
    for (int col = 1; col <= cols; ++col) {
      const int screen_col = col - view.col_offset;
      const int screen_row = row - view.row_offset - 1 + view.first_row;
      if (screen_col >= 1 && screen_col <= kScreenColumns && screen_row >= view.first_row &&
          screen_row <= view.LastRow())
        continue;
      ASSERT_EQ(vt.At(col, row).ch, ' ') << "around the view: column " << col << ", row " << row;
    }
  const int cursor_row = screen.CursorRow();
  if (screen.GetCursorShape() != CursorShape::Hidden && cursor_row >= view.first_row &&
      cursor_row <= view.LastRow()) {
    EXPECT_EQ(vt.Cursor(), std::make_pair(screen.CursorCol() + view.col_offset,
                                          cursor_row - view.first_row + 1 + view.row_offset));
  }
}

// A screen that has been presented once, and the terminal showing it.
struct Presented {
  Screen screen;
  AnsiWriter writer;
  Vt vt;
  explicit Presented(ColourMode mode = ColourMode::Indexed) : writer(mode) {
    screen.SetCursorShape(CursorShape::Hidden);
    screen.Fill(Rect{}, Cell{0xB1, 0x78});
    vt.Feed(writer.Update(screen));
  }
  std::string Update() {
    std::string bytes = writer.Update(screen);
    vt.Feed(bytes);
    return bytes;
  }
};

TEST(AnsiWriter, FirstFrameClearsAndDrawsEveryCell) {
  Presented p;
  ExpectSame(p.vt, p.screen);
  p.writer.Invalidate();
  const std::string bytes = p.writer.Update(p.screen);
  EXPECT_TRUE(bytes.starts_with("\x1b[0m\x1b[2J\x1b[H\x1b[0;90;47m\xe2\x96\x92")) << bytes.substr(0, 40);
  // One colour for the whole screen: rows are joined by CR LF, no other moves or colours.
  EXPECT_EQ(bytes.find("\x1b[", 20), bytes.find("\x1b[?25l"));
}

TEST(AnsiWriter, UnchangedFrameSendsNothing) {
  Presented p;
  EXPECT_EQ(p.Update(), "");
  p.screen.Put(5, 5, p.screen.At(5, 5));  // written again, the same
  EXPECT_EQ(p.Update(), "");
}

TEST(AnsiWriter, ChangedCellRowAndColourAsBytes) {
  struct Case {
    const char* what;
    void (*change)(Screen&);
    std::string bytes;
  };
  const Case cases[] = {
      {"one cell, same colours", [](Screen& s) { s.Put(10, 3, Cell{'A', 0x78}); }, "\x1b[3;10HA"},
      {"a cell at a row start", [](Screen& s) { s.Put(1, 7, Cell{'A', 0x78}); }, "\x1b[7HA"},
      {"two cells apart on a row: cursor forward",
       [](Screen& s) { s.Put(10, 3, Cell{'A', 0x78}); s.Put(15, 3, Cell{'B', 0x78}); },
       "\x1b[3;10HA\x1b[4CB"},
      {"a row in another background: only that field",
       [](Screen& s) { for (int c = 1; c <= 3; ++c) s.SetAttr(c, 2, 0x18); },
       "\x1b[2H\x1b[44m\xe2\x96\x92\xe2\x96\x92\xe2\x96\x92"},
      {"foreground to bright white, red swapped with blue",
       [](Screen& s) { s.Put(1, 1, Cell{'x', 0x4F}); s.Put(2, 1, Cell{'y', 0x41}); },
       "\x1b[H\x1b[97;41mx\x1b[34my"},
      {"blink on, then off again",
       [](Screen& s) { s.Put(1, 1, Cell{'x', 0xF8}); s.Put(2, 1, Cell{'y', 0x78}); },
       "\x1b[H\x1b[5mx\x1b[25my"},
      {"the last cell of a row, then the next row's first",
       [](Screen& s) { s.Put(80, 4, Cell{'x', 0x78}); s.Put(1, 5, Cell{'y', 0x78}); },
       "\x1b[4;80Hx\r\ny"},
      {"after the last column the cursor is placed again",
       [](Screen& s) { s.Put(80, 4, Cell{'x', 0x78}); s.Put(3, 5, Cell{'y', 0x78}); },
       "\x1b[4;80Hx\x1b[5;3Hy"},
      {"CP437 0x00 shows as a blank, 0x7F as a house",
       [](Screen& s) { s.Put(1, 1, Cell{0x00, 0x78}); s.Put(2, 1, Cell{0x7F, 0x78}); },
       "\x1b[H \xe2\x8c\x82"},
  };
  for (const Case& c : cases) {
    Presented p;
    c.change(p.screen);
    EXPECT_EQ(p.Update(), c.bytes) << c.what;
    ExpectSame(p.vt, p.screen);
  }
}

TEST(AnsiWriter, TrueColourSendsExactVgaRgb) {
  Presented p(ColourMode::TrueColor);
  ExpectSame(p.vt, p.screen);
  p.screen.Put(1, 1, Cell{'x', 0x6E});  // yellow on brown
  EXPECT_EQ(p.Update(), "\x1b[H\x1b[38;2;255;255;85;48;2;170;85;0mx");
  ExpectSame(p.vt, p.screen);
}

TEST(AnsiWriter, CursorPlaceAndShapes) {
  Presented p;
  p.screen.SetCursor(18, 14);
  p.screen.SetCursorShape(CursorShape::Normal);
  EXPECT_EQ(p.Update(), "\x1b[14;18H\x1b[3 q\x1b[?25h");
  p.screen.SetCursorShape(CursorShape::Block);
  EXPECT_EQ(p.Update(), "\x1b[1 q");
  p.screen.SetCursor(19, 14);
  EXPECT_EQ(p.Update(), "\x1b[C");
  p.screen.SetCursorShape(CursorShape::Hidden);
  EXPECT_EQ(p.Update(), "\x1b[?25l");
  p.screen.SetCursor(1, 1);  // a hidden cursor is not moved
  EXPECT_EQ(p.Update(), "");
}

TEST(AnsiWriter, RandomChangesKeepTheTerminalEqualToTheScreen) {
  std::mt19937 random(4711);
  for (ColourMode mode : {ColourMode::Indexed, ColourMode::TrueColor}) {
    Presented p(mode);
    for (int frame = 0; frame < 60; ++frame) {
      const int changes = static_cast<int>(random() % 40);
      for (int i = 0; i < changes; ++i) {
        const int col = 1 + static_cast<int>(random() % kScreenColumns);
        const int row = 1 + static_cast<int>(random() % kScreenRows);
        const int run = 1 + static_cast<int>(random() % 12);
        const Cell cell{static_cast<uint8_t>(random() % 256), static_cast<uint8_t>(random() % 256)};
        for (int c = col; c < col + run; ++c) p.screen.Put(c, row, cell);
      }
      p.screen.SetCursor(1 + static_cast<int>(random() % kScreenColumns),
                         1 + static_cast<int>(random() % kScreenRows));
      p.screen.SetCursorShape(static_cast<CursorShape>(random() % 3));
      p.Update();
      ExpectSame(p.vt, p.screen);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(View, FitsTheTerminal) {
  struct Case {
    int cols, rows, keep_row;
    std::optional<View> view;
  };
  const Case cases[] = {
      {80, 25, 1, View{1, 25, 0, 0}},     {80, 25, 25, View{1, 25, 0, 0}},
      // 80x24 (tmux in an 80x25 window, most terminals' default): one edge row scrolls away.
      {80, 24, 25, View{2, 24, 0, 0}},    {80, 24, 1, View{1, 24, 0, 0}},
      // 80x23 (tmux's status line in an 80x24 window): two rows of the other edge give way.
      {80, 23, 25, View{3, 23, 0, 0}},    {80, 23, 1, View{1, 23, 0, 0}},
      {90, 23, 25, View{3, 23, 5, 0}},
      // Larger terminals: the screen centred, an odd cell left of it.
      {100, 40, 25, View{1, 25, 10, 7}},  {81, 26, 25, View{1, 25, 0, 0}},
      {120, 24, 1, View{1, 24, 20, 0}},
      {79, 25, 25, std::nullopt},         {80, 22, 25, std::nullopt},
      {80, 22, 1, std::nullopt},          {71, 22, 1, std::nullopt},
      {40, 12, 1, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitView(c.cols, c.rows, c.keep_row), c.view) << c.cols << "x" << c.rows;
}

TEST(View, TheEdgeRowInUseIsTheOneWrittenLastOrTheCursors) {
  Screen screen;
  screen.SetCursorShape(CursorShape::Hidden);
  EXPECT_EQ(RowInUse(screen), 25);  // the main screen's free-space line before its title
  screen.PutText(1, 1, "status", 0x0F);
  EXPECT_EQ(RowInUse(screen), 1);
  screen.Put(5, 12, Cell{'x', 0x07});  // rows between change nothing
  EXPECT_EQ(RowInUse(screen), 1);
  screen.Fill(Rect{}, Cell{' ', 0x07});  // a whole screen ends on its last row
  EXPECT_EQ(RowInUse(screen), 25);
  screen.Cells();  // an image drawn into the cells
  EXPECT_EQ(RowInUse(screen), 25);
  screen.SetAttr(3, 1, 0x1F);
  EXPECT_EQ(RowInUse(screen), 1);
  // A cursor shown on an edge row keeps that row, whatever was written last.
  screen.Put(1, 25, Cell{'x', 0x07});
  screen.SetCursor(10, 1);
  screen.SetCursorShape(CursorShape::Normal);
  EXPECT_EQ(RowInUse(screen), 1);
  screen.SetCursor(10, 25);
  screen.PutText(1, 1, "status", 0x0F);
  EXPECT_EQ(RowInUse(screen), 25);
}

// 80x24, 80x23 and 100x40 terminals: random frames, the shorter views flipping between their two
// positions, every cell in its place and nothing drawn around the view.
TEST(View, RandomFramesThroughChangingViewsKeepEveryCellInPlace) {
  std::mt19937 random(1913);
  struct Size {
    int cols, rows;
  };
  for (const Size size : {Size{80, 24}, Size{80, 23}, Size{100, 40}, Size{81, 24}}) {
    Screen screen;
    AnsiWriter writer;
    Vt vt(size.cols, size.rows);
    for (int frame = 0; frame < 60; ++frame) {
      const int changes = static_cast<int>(random() % 40);
      for (int i = 0; i < changes; ++i) {
        const int col = 1 + static_cast<int>(random() % kScreenColumns);
        const int row = 1 + static_cast<int>(random() % kScreenRows);
        const Cell cell{static_cast<uint8_t>(0x20 + random() % 0xE0), static_cast<uint8_t>(random() % 128)};
        for (int c = col; c < col + 1 + static_cast<int>(random() % 12); ++c) screen.Put(c, row, cell);
      }
      screen.SetCursor(1 + static_cast<int>(random() % kScreenColumns),
                       1 + static_cast<int>(random() % kScreenRows));
      screen.SetCursorShape(static_cast<CursorShape>(random() % 3));
      const View view = *FitView(size.cols, size.rows, RowInUse(screen));
      vt.Feed(writer.Update(screen, view));
      ExpectSame(vt, screen, view, size.cols, size.rows);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace zipnav
