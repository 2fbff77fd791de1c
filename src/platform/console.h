#pragma once
// What the program needs of the terminal beyond cells, keys and tones: plain lines before
// the full-screen interface starts, presenting frames, and handing the terminal to a child.
#include <string_view>

namespace zipnav {

// Thrown by a console that cannot go on: there is no terminal for the full screen, the
// terminal has closed, or the user ended the program at the too-small notice (where the
// program cannot be reached). The program ends as on every other way out, with this code.
struct ConsoleEnd {
  int code = 0;
};

class Console {
 public:
  virtual ~Console() = default;
  // A plain line (fatal start-up messages, the -v listing), written where the cursor is.
  virtual void WriteLine(std::string_view line) = 0;
  // Before the full screen: the terminal cleared for plain lines that stand alone, as DOS's
  // CLS clears it. Output that is not a terminal (a file, a pipe) gets nothing.
  virtual void ClearPlainScreen() = 0;
  // From here on the screen belongs to the full-screen interface.
  virtual void EnterFullScreen() = 0;
  virtual void LeaveFullScreen() = 0;
  // Sends what changed in the video memory since the last frame.
  virtual void Present() = 0;
  // Around a child that uses the terminal: normal mode on a cleared screen while it runs, a
  // full repaint after.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // Forgets what the terminal shows, so the next frame goes out whole (after a child that
  // kept the screen may have written to it).
  virtual void Repaint() = 0;
};

}  // namespace zipnav
