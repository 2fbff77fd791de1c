#pragma once
// Key tables: keys or two-key sequences bound to command codes. A key is compared with the
// bindings in table order and the first whose keys match wins; a binding whose first key
// matches waits for the second key of its sequence.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/keyboard/keyboard.h"

namespace zipnav {

// Key bytes: an extended key (low byte 0) is 0 and its scan code; a character key is its
// character; a sequence is the bytes of both keys in order.
using KeyBytes = std::vector<uint8_t>;
KeyBytes KeyBytesOf(uint16_t key);

struct KeyBinding {
  KeyBytes keys;
  uint8_t command;
};

struct KeyResult {
  uint8_t command = 0;  // 0: no binding matched
  uint16_t key = 0;     // the last key read
};

class KeyTable {
 public:
  explicit KeyTable(std::vector<KeyBinding> bindings);
  // The stored layout: entries of (length n, n-1 key bytes, command), ended by a 0 byte.
  static KeyTable FromBytes(std::span<const uint8_t> bytes);

  // Reads one key (and the second of a sequence when one is started) and gives its command.
  // A table that binds the mouse pseudo-key (0x00 0xEF) reads mouse actions too.
  KeyResult Read(Keyboard& keyboard) const;
  const std::vector<KeyBinding>& bindings() const { return bindings_; }

 private:
  std::vector<KeyBinding> bindings_;
  bool takes_mouse_ = false;
};

}  // namespace zipnav
