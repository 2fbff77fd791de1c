#include "platform/keyboard/keys.h"

#include <array>
#include <cctype>

namespace zipnav {

namespace {
// US layout: the scan code of every printable ASCII character, shifted or not.
constexpr std::array<uint8_t, 128> MakeScanTable() {
  std::array<uint8_t, 128> t{};
  const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  const char* shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
  const uint8_t first[] = {0x02, 0x10, 0x1E, 0x2B};
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; rows[r][i]; ++i) {
      t[static_cast<uint8_t>(rows[r][i])] = static_cast<uint8_t>(first[r] + i);
      t[static_cast<uint8_t>(shifted[r][i])] = static_cast<uint8_t>(first[r] + i);
    }
  }
  t[' '] = 0x39;
  t[0x1B] = 0x01;
  t['\r'] = 0x1C;
  t['\n'] = 0x1C;
  t['\b'] = 0x0E;
  t['\t'] = 0x0F;
  return t;
}
constexpr auto kScan = MakeScanTable();
}  // namespace

uint16_t BiosCodeOfChar(uint8_t ch) {
  if (ch >= 0x80) return ch;
  uint8_t scan = kScan[ch];
  if (scan == 0 && ch >= 1 && ch <= 26) scan = kScan['a' + ch - 1];  // Ctrl+letter
  return static_cast<uint16_t>(scan << 8 | ch);
}

namespace key {
uint16_t Ctrl(char letter) {
  // Ctrl+H is 0x2308, not Backspace's 0x0E08: the letter's own scan code.
  const int lower = std::tolower(static_cast<unsigned char>(letter));
  return static_cast<uint16_t>(kScan[lower] << 8 | (lower - 'a' + 1));
}
uint16_t Alt(char letter) {
  const int lower = std::tolower(static_cast<unsigned char>(letter));
  return static_cast<uint16_t>(kScan[lower] << 8);
}
}  // namespace key

}  // namespace zipnav
