#include "toolkit/window.h"

#include <algorithm>

#include "toolkit/frame.h"

namespace zipnav {

namespace {
// A box of the given size centred in the frame rectangle.
Rect CentredBox(Rect frame, int width, int height) {
  const int x1 = frame.x1 + (frame.x2 - frame.x1 + 1 - width) / 2;
  const int y1 = frame.y1 + (frame.y2 - frame.y1 + 1 - height) / 2;
  return Rect{x1, y1, x1 + width - 1, y1 + height - 1};
}

bool Inside(Rect r, int col, int row) {
  return col >= r.x1 && col <= r.x2 && row >= r.y1 && row <= r.y2;
}

// Gives back the saved cells that lie outside keep.
void RestoreOutside(Screen& screen, const Screen::Saved& saved, Rect keep) {
  size_t i = 0;
  for (int row = saved.rect.y1; row <= saved.rect.y2; ++row)
    for (int col = saved.rect.x1; col <= saved.rect.x2; ++col, ++i)
      if (!Inside(keep, col, row)) screen.Put(col, row, saved.cells[i]);
}
}  // namespace

std::vector<Rect> OpeningSteps(Rect frame) {
  const int width = frame.x2 - frame.x1 + 1, height = frame.y2 - frame.y1 + 1;
  const int longer = std::max(width, height);
  const int steps = longer / 2;
  std::vector<Rect> boxes;
  // Past ten steps the box grows two steps at a time; the last step is always drawn.
  const int stride = steps > 10 ? 2 : 1;
  for (int step = 1; step <= steps; step += stride) {
    if (step == steps) break;
    // The longer side grows by one cell on each side per step, the shorter in proportion;
    // a frame needs at least two cells each way.
    const int w = std::clamp(width * step / steps, std::min(2, width), width);
    const int h = std::clamp(height * step / steps, std::min(2, height), height);
    boxes.push_back(CentredBox(frame, w, h));
  }
  boxes.push_back(frame);
  return boxes;
}

Window::Window(Screen& screen, Speaker& speaker, Rect interior, const ColourSet& colours,
               std::string title, WindowOptions options)
    : screen_(screen),
      speaker_(speaker),
      interior_(interior),
      colours_(colours),
      title_(std::move(title)),
      options_(options) {}

Window::~Window() = default;

Rect Window::FrameRect() const {
  return Rect{interior_.x1 - 1, interior_.y1 - 1, interior_.x2 + 1, interior_.y2 + 1};
}

void Window::DrawBox(Rect box) {
  const Rect inner{box.x1 + 1, box.y1 + 1, box.x2 - 1, box.y2 - 1};
  screen_.Fill(inner, Cell{' ', colours_.Colour(ColourSet::kText)});
  DrawFrame(screen_, inner, colours_.Colour(ColourSet::kFrame));
}

void Window::Pause() { speaker_.Delay(options_.effect_step_ms); }

void Window::Open() {
  if (open_) return;
  under_ = screen_.Save(options_.shadow ? ShadowedArea(interior_) : FrameRect());
  saved_window_ = screen_.Window();
  saved_text_attr_ = screen_.TextAttr();
  saved_cursor_col_ = screen_.CursorCol();
  saved_cursor_row_ = screen_.CursorRow();
  saved_cursor_shape_ = screen_.GetCursorShape();
  screen_.SetCursorShape(CursorShape::Hidden);

  if (options_.effect_step_ms > 0)
    for (const Rect& box : OpeningSteps(FrameRect())) {
      DrawBox(box);
      Pause();
    }

  const uint8_t text = colours_.Colour(ColourSet::kText);
  screen_.Fill(interior_, Cell{' ', text});
  DrawFrame(screen_, interior_, colours_.Colour(ColourSet::kFrame));
  // A title longer than the interior is cut there: beyond the frame it would land on cells
  // the window never saved.
  const size_t width = static_cast<size_t>(interior_.x2 - interior_.x1 + 1);
  DrawTitle(screen_, interior_, std::string_view(title_).substr(0, width),
            colours_.Colour(ColourSet::kTitle));
  if (options_.shadow) DrawShadow(screen_, interior_, colours_.Colour(ColourSet::kShadow));
  screen_.SetWindow(interior_);
  screen_.SetTextAttr(text);
  open_ = true;
  DrawContents();
}

void Window::Close() {
  if (!open_) return;
  const Rect frame = FrameRect();
  if (options_.effect_step_ms > 0) {
    RestoreOutside(screen_, under_, frame);  // the shadow first
    std::vector<Rect> boxes = OpeningSteps(frame);
    boxes.pop_back();  // the full frame is what is on screen now
    for (auto box = boxes.rbegin(); box != boxes.rend(); ++box) {
      RestoreOutside(screen_, under_, *box);
      DrawBox(*box);
      Pause();
    }
  }
  screen_.Restore(under_);
  under_ = {};
  screen_.SetWindow(saved_window_);
  screen_.SetTextAttr(saved_text_attr_);
  screen_.SetCursor(saved_cursor_col_, saved_cursor_row_);
  screen_.SetCursorShape(saved_cursor_shape_);
  open_ = false;
}

}  // namespace zipnav
