#pragma once
// The real terminal: raw mode and the alternate screen while full-screen, the presenter
// (only what changed since the last frame, one write per frame), plain lines before it,
// handing the terminal to a child, and putting the terminal back on every way out
// (normal exit, exit(), SIGINT, SIGTERM, SIGHUP, crash signals; SIGTSTP stops and SIGCONT
// takes it back). An 80x24 terminal shows 24 rows of the screen (the edge row in use kept,
// the other scrolled away); a larger one shows the whole screen centred. A terminal
// smaller than 80x24 shows a notice instead of the screen; the program goes on and the
// screen comes back when it is large enough, or the user ends it from the notice.
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/screen/ansi_writer.h"
#include "platform/screen/screen.h"

namespace zipnav {

// Exact VGA colours where the terminal says it takes 24-bit colour (COLORTERM truecolor or
// 24bit) or is known to; 16 colours otherwise. getenv looks up the environment.
ColourMode ColourModeFor(const std::function<const char*(const char*)>& getenv);

class Terminal : public Console {
 public:
  // Presents the given video memory, in the colours ColourModeFor gives.
  explicit Terminal(Screen& screen, int in_fd = STDIN_FILENO, int out_fd = STDOUT_FILENO);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Before full-screen: to standard output. While full-screen: into the text window.
  void WriteLine(std::string_view line) override;
  // Needs a tty on both sides: otherwise one line on standard error and exit code 1.
  void EnterFullScreen() override;
  void LeaveFullScreen() override;
  void Present() override;
  void Suspend() override;
  void Resume() override;
  void Repaint() override;

  int input_fd() const { return in_; }
  // Waits until input can be read or timeout_ms have passed (-1: no limit), presenting
  // meanwhile after a resize or a continue. True when input is waiting. While the terminal
  // is handed over, keys are read one by one without echo until Resume.
  bool WaitForInput(int timeout_ms);
  // The input has gone (the terminal closed): the terminal is put back and the program
  // ends with exit code 1.
  [[noreturn]] void InputClosed();
  // The too-small notice stands instead of the screen: keys are not the program's then.
  bool ShowsTooSmallNotice() const;
  // Esc, q or Ctrl+C at the notice: the terminal is put back and the program ends at once
  // with exit code 0.
  [[noreturn]] void EndFromTooSmallNotice();

 private:
  void TakeTerminal();    // raw mode, alternate screen, key modes on
  void ReleaseTerminal();  // the reverse, with leftover input drained
  void StartKeyWait();     // while handed over: keys one by one, not echoed
  void EndKeyWait();       // back to the mode the terminal was handed over in
  void CheckSignals();
  void QuerySize();
  void ShowTooSmallNotice();
  void WriteAll(std::string_view bytes);

  Screen& screen_;
  int in_, out_;
  AnsiWriter writer_;
  termios saved_{};
  bool full_screen_ = false;
  bool suspended_ = false;
  bool notice_shown_ = false;
  int cols_ = kScreenColumns, rows_ = kScreenRows;
};

}  // namespace zipnav
