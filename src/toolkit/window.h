#pragma once
// A framed window of the toolkit: interior rectangle, frame, title, see-through shadow, the
// screen it covers saved and given back, opening and closing effects. While open, its
// interior is the screen's text window in the set's text attribute.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen/screen.h"
#include "platform/speaker/speaker.h"
#include "toolkit/colour_set.h"

namespace zipnav {

struct WindowOptions {
  bool shadow = true;
  // Pause after each step of the opening and closing effects; 0 draws at once.
  unsigned effect_step_ms = 10;
};

class Window {
 public:
  // interior: x1, y1, x2, y2 inclusive; the frame goes one cell around it and must lie on
  // the screen. The window keeps its own copy of the colour set.
  Window(Screen& screen, Speaker& speaker, Rect interior, const ColourSet& colours,
         std::string title, WindowOptions options = {});
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Saves what it covers (cells, text window, colours, cursor), hides the cursor, runs the
  // opening effect, then draws interior, frame, title, shadow and DrawContents.
  void Open();
  // The closing effect, then every covered cell, the text window, text attribute and cursor
  // as they were before Open. Does nothing when not open.
  void Close();
  bool IsOpen() const { return open_; }

  Rect Interior() const { return interior_; }
  Rect FrameRect() const;
  const ColourSet& Colours() const { return colours_; }
  const std::string& Title() const { return title_; }

 protected:
  // What a component draws inside its frame once the window is up.
  virtual void DrawContents() {}
  Screen& screen() { return screen_; }
  Speaker& speaker() { return speaker_; }

 private:
  void DrawBox(Rect box);
  void Pause();

  Screen& screen_;
  Speaker& speaker_;
  Rect interior_;
  ColourSet colours_;
  std::string title_;
  WindowOptions options_;
  bool open_ = false;

  // What Open covered.
  Screen::Saved under_;
  Rect saved_window_;
  uint8_t saved_text_attr_ = 0;
  int saved_cursor_col_ = 1, saved_cursor_row_ = 1;
  CursorShape saved_cursor_shape_ = CursorShape::Normal;
};

// The boxes of the opening effect, smallest first, the frame rectangle last. Closing walks
// them in reverse.
std::vector<Rect> OpeningSteps(Rect frame);

}  // namespace zipnav
