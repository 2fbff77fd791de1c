#pragma once
// The BIOS keyboard as the program sees it: 16-bit key codes, scan code in the high byte
// and character in the low byte (Esc 0x011B, Enter 0x1C0D, F1 0x3B00), and the mouse as a
// pseudo-key for the readers that ask for it.
#include <cstdint>
#include <optional>

namespace zipnav {

// What the place that reads a key takes. Terminals with 8-bit meta send Alt+letter as a
// Latin-1 letter (Alt+H as è): a place that takes no text reads it as Alt+H, a place where
// text is typed reads è.
enum class KeyMode : uint8_t {
  kCommand,
  kText,
  kCommandOrMouse,  // as kCommand, and a mouse action comes as key::kMouse
};

// What the mouse did, on the 80x25 screen (1-based cells).
struct MouseEvent {
  enum class Kind : uint8_t { kClick, kDoubleClick, kWheelUp, kWheelDown };
  Kind kind = Kind::kClick;
  int col = 0, row = 0;
  bool operator==(const MouseEvent&) const = default;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits for a key (the presenter sends the pending frame first).
  virtual uint16_t Read(KeyMode mode) = 0;
  // True when a key (or a mouse action) is waiting; never blocks.
  virtual bool KeyPressed() = 0;

  uint16_t ReadKey() { return Read(KeyMode::kCommand); }
  uint16_t ReadTextKey() { return Read(KeyMode::kText); }
  uint16_t ReadKeyOrMouse() { return Read(KeyMode::kCommandOrMouse); }
  // One character at a time: an extended key gives 0 and then its scan code.
  uint8_t ReadChar();
  // The mouse action the last key::kMouse stands for.
  const MouseEvent& LastMouse() const { return mouse_; }

 protected:
  MouseEvent mouse_;

 private:
  std::optional<uint8_t> pending_scan_;
};

}  // namespace zipnav
