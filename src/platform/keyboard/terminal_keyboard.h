#pragma once
// The BIOS keyboard over the terminal: bytes from the tty, parsed into keys, turned into
// BIOS codes. A lone ESC is Esc once the escape delay (ZIPNAV_ESCDELAY, default 25 ms) passes
// with nothing after it; ESC then a key is Alt+key. Mouse reports become clicks, double clicks
// and wheel steps; the terminal's answers to the start-up queries go to the terminal.
#include <chrono>
#include <deque>
#include <optional>
#include <string>

#include "platform/keyboard/key_parser.h"
#include "platform/keyboard/keyboard.h"
#include "platform/screen/terminal.h"

namespace zipnav {

class TerminalKeyboard : public Keyboard {
 public:
  explicit TerminalKeyboard(Terminal& terminal, int escape_delay_ms = 25);
  // Presents the pending frame, then waits.
  uint16_t Read(KeyMode mode) override;
  bool KeyPressed() override;

 private:
  // The tty's bytes; Get waits the escape delay when none are buffered.
  class TtyInput : public ByteInput {
   public:
    TtyInput(Terminal& terminal, int escape_delay_ms)
        : terminal_(terminal), escape_delay_ms_(escape_delay_ms) {}
    int Get() override;
    void Unget(uint8_t byte) override;
    bool Buffered() const { return pos_ < bytes_.size(); }
    // Reads what the tty has once it has something within timeout_ms (-1: no limit).
    bool Fill(int timeout_ms);
    bool closed() const { return closed_; }

   private:
    Terminal& terminal_;
    int escape_delay_ms_;
    std::string bytes_;
    size_t pos_ = 0;
    bool closed_ = false;
  };

  // A key, or a mouse action, read ahead.
  struct Pending {
    KeyEvent key;
    std::optional<MouseEvent> mouse;
  };

  void ParseOne();
  std::optional<MouseEvent> MouseAction(const MouseReport& report);

  Terminal& terminal_;
  TtyInput input_;
  std::deque<Pending> pending_;
  // The last left-button press, for telling a double click.
  std::optional<std::chrono::steady_clock::time_point> last_press_;
  int last_press_col_ = 0, last_press_row_ = 0;
};

}  // namespace zipnav
