#include "platform/keyboard/keyboard.h"

namespace zipnav {

uint8_t Keyboard::ReadChar() {
  if (pending_scan_) {
    uint8_t scan = *pending_scan_;
    pending_scan_.reset();
    return scan;
  }
  uint16_t key = ReadKey();
  uint8_t ch = key & 0xFF;
  if (ch == 0 || ch == 0xE0) {
    // Extended keys: the character byte reads as 0, the scan code follows.
    pending_scan_ = static_cast<uint8_t>(key >> 8);
    return 0;
  }
  return ch;
}

}  // namespace zipnav
