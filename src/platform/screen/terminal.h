#pragma once
// The real terminal: raw mode and the alternate screen while full-screen, the presenter
// (only what changed since the last frame, one write per frame), plain lines before it,
// handing the terminal to a child, and putting the terminal back on every way out
// (normal exit, exit(), SIGINT, SIGTERM, SIGHUP, crash signals; SIGTSTP stops and SIGCONT
// takes it back). Mouse reports are on while the program has the terminal, unless
// ZIPNAV_MOUSE=off. An 80x24 or 80x23 terminal shows 24 or 23 rows of the screen (the edge
// row in use kept, the other side scrolled away); a larger one shows the whole screen centred.
// A terminal smaller than 80x23 shows a notice instead of the screen; the program goes on and the
// screen comes back when it is large enough, or the user ends it from the notice.
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/console.h"
#include "platform/screen/ansi_writer.h"
#include "platform/screen/screen.h"

namespace zipnav {

// Exact VGA colours where the terminal says it takes 24-bit colour (COLORTERM truecolor or
// 24bit) or is known to; 16 colours otherwise. lookup gives an environment variable (nullptr:
// unset).
ColourMode ColourModeFor(const std::function<const char*(const char*)>& lookup);

// The colours to send; mouse false leaves the mouse to the terminal; default_cursor_style is
// the shape given back to a terminal that does not say its own. linux_console (TERM=linux):
// only what the console speaks (console_codes(4)): no alternate screen, no queries, no
// keyboard protocols, the X10 mouse, its own cursor shapes.
struct TerminalOptions {
  ColourMode colour_mode = ColourMode::Indexed;
  bool mouse = true;
  int default_cursor_style = 0;
  bool linux_console = false;
};

// Whether a terminal XTVERSION names takes 24-bit colour: xterm from patch 331 on, kitty,
// WezTerm, foot and the like. Not tmux: what it passes on depends on the terminal outside,
// and without that one's RGB it would turn the colours into its 256-colour palette.
bool NamesDirectColourTerminal(std::string_view name);

class Terminal : public Console {
 public:
  // Presents the given video memory, as options say.
  explicit Terminal(Screen& screen, int in_fd = STDIN_FILENO, int out_fd = STDOUT_FILENO,
                    const TerminalOptions& options = {});
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Before full-screen: to standard output. While full-screen: into the text window.
  void WriteLine(std::string_view line) override;
  void ClearPlainScreen() override;
  // Needs a tty on both sides: otherwise one line on standard error and ConsoleEnd{1}.
  void EnterFullScreen() override;
  void LeaveFullScreen() override;
  void Present() override;
  void Suspend() override;
  void Resume() override;
  void Repaint() override;

  int input_fd() const { return in_; }
  // Whether mouse reports are asked for (not with ZIPNAV_MOUSE=off).
  bool mouse() const { return mouse_; }
  // Waits until input can be read or timeout_ms have passed (-1: no limit), presenting
  // meanwhile after a resize or a continue. True when input is waiting. While the terminal
  // is handed over, keys are read one by one without echo until Resume.
  bool WaitForInput(int timeout_ms);
  // The input has gone (the terminal closed): the terminal is put back and ConsoleEnd{1}
  // ends the program.
  [[noreturn]] void InputClosed();
  // The screen cell (col, row) shown at a terminal cell, both counted from 1, as the last
  // frame placed the screen (centred, or 24 of its rows); nullopt outside it.
  std::optional<std::pair<int, int>> ScreenCellAt(int col, int row) const;
  // The too-small notice stands instead of the screen: keys are not the program's then.
  bool ShowsTooSmallNotice() const;
  // Esc, q or Ctrl+C at the notice: the terminal is put back and ConsoleEnd{0} ends the
  // program at once.
  [[noreturn]] void EndFromTooSmallNotice();

  // The terminal's answers to what TakeTerminal asks, as the keyboard reads them: the kitty
  // keyboard protocol's flags, the device attributes that come last, the cursor's shape.
  void KittyProtocolAnswered();
  void QueriesAnswered();
  void CursorStyleAnswered(int style);
  // Whether it kept the probe colour in 24-bit form, and the name it gives itself: either
  // that says it takes direct colour, and the exact VGA colours go out from the next frame.
  void PenAnswered(bool direct_colour);
  void TerminalNamed(std::string_view name);

 private:
  void TakeTerminal();    // raw mode, alternate screen, key modes on
  void ReleaseTerminal();  // the reverse, with leftover input drained
  void StartKeyWait();     // while handed over: keys one by one, not echoed
  void EndKeyWait();       // back to the mode the terminal was handed over in
  void CheckSignals();
  void QuerySize();
  void ShowTooSmallNotice();
  void UseDirectColour();
  void WriteAll(std::string_view bytes);
  std::string TakeSequence() const;
  std::string ReleaseSequence() const;
  // The same two for the signal handlers, after every change of what they hold.
  void UpdateHandlerSequences();

  Screen& screen_;
  int in_, out_;
  AnsiWriter writer_;
  termios saved_{};
  bool full_screen_ = false;
  bool suspended_ = false;
  bool notice_shown_ = false;
  View view_;  // where the last frame placed the screen
  int cols_ = kScreenColumns, rows_ = kScreenRows;
  // Whether the terminal speaks the kitty keyboard protocol: until it has answered, neither
  // that nor modifyOtherKeys is taken for granted.
  enum class Answer : uint8_t { kUnknown, kYes, kNo };
  Answer kitty_ = Answer::kUnknown;
  bool mouse_;  // false leaves the mouse to the terminal
  int cursor_style_;  // the DECSCUSR shape to give back
  bool cursor_style_asked_ = false;
  bool colours_asked_ = false;
  bool linux_console_;
};

}  // namespace zipnav
