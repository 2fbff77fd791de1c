#pragma once
// The BIOS keyboard as the program sees it: 16-bit key codes, scan code in the high byte
// and character in the low byte (Esc 0x011B, Enter 0x1C0D, F1 0x3B00).
#include <cstdint>
#include <optional>

namespace zipnav {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits for a key (the presenter sends the pending frame first).
  virtual uint16_t ReadKey() = 0;
  // True when a key is waiting; never blocks.
  virtual bool KeyPressed() = 0;

  // One character at a time: an extended key gives 0 and then its scan code.
  uint8_t ReadChar();

 private:
  std::optional<uint8_t> pending_scan_;
};

}  // namespace zipnav
