#include "toolkit/key_table.h"

#include <algorithm>

#include "platform/keyboard/keys.h"

namespace zipnav {

KeyBytes KeyBytesOf(uint16_t key) {
  const uint8_t ch = key & 0xFF;
  if (ch == 0 || ch == 0xE0) return {0, static_cast<uint8_t>(key >> 8)};
  return {ch};
}

KeyTable::KeyTable(std::vector<KeyBinding> bindings) : bindings_(std::move(bindings)) {
  const KeyBytes mouse = KeyBytesOf(key::kMouse);
  takes_mouse_ = std::any_of(bindings_.begin(), bindings_.end(),
                             [&](const KeyBinding& binding) { return binding.keys == mouse; });
}

KeyTable KeyTable::FromBytes(std::span<const uint8_t> bytes) {
  std::vector<KeyBinding> bindings;
  size_t i = 0;
  while (i < bytes.size() && bytes[i] != 0) {
    const size_t n = bytes[i];
    if (i + 1 + n > bytes.size() || n < 2) break;
    KeyBinding binding;
    binding.keys.assign(bytes.begin() + i + 1, bytes.begin() + i + n);
    binding.command = bytes[i + n];
    bindings.push_back(std::move(binding));
    i += 1 + n;
  }
  return KeyTable(std::move(bindings));
}

KeyResult KeyTable::Read(Keyboard& keyboard) const {
  const uint16_t first = takes_mouse_ ? keyboard.ReadKeyOrMouse() : keyboard.ReadKey();
  const KeyBytes first_bytes = KeyBytesOf(first);
  auto starts_with = [](const KeyBytes& keys, const KeyBytes& prefix) {
    return keys.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), keys.begin());
  };
  for (const KeyBinding& binding : bindings_) {
    if (!starts_with(binding.keys, first_bytes)) continue;
    if (binding.keys.size() == first_bytes.size()) return {binding.command, first};
    // A sequence: the second key decides, among the bindings that start with the first.
    const uint16_t second = keyboard.ReadKey();
    KeyBytes both = first_bytes;
    const KeyBytes second_bytes = KeyBytesOf(second);
    both.insert(both.end(), second_bytes.begin(), second_bytes.end());
    for (const KeyBinding& candidate : bindings_)
      if (candidate.keys == both) return {candidate.command, second};
    return {0, second};
  }
  return {0, first};
}

}  // namespace zipnav
