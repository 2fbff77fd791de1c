#include "platform/keyboard/bios_keys.h"

#include "platform/dos/cp437.h"
#include "platform/keyboard/keys.h"

namespace zipnav {

namespace {

// The codes of a key alone and with Shift, Ctrl and Alt; 0 where the BIOS gives none.
struct KeyCodes {
  Key key;
  uint16_t plain, shift, ctrl, alt;
};

constexpr KeyCodes kKeyCodes[] = {
    {Key::Esc, 0x011B, 0x011B, 0x011B, 0x0100},
    {Key::Enter, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {Key::Tab, 0x0F09, 0x0F00, 0x9400, 0xA500},
    {Key::Backspace, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {Key::F1, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {Key::F2, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {Key::F3, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {Key::F4, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {Key::F5, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {Key::F6, 0x4000, 0x5900, 0x6300, 0x6D00},
    {Key::F7, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {Key::F8, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {Key::F9, 0x4300, 0x5C00, 0x6600, 0x7000},
    {Key::F10, 0x4400, 0x5D00, 0x6700, 0x7100},
    {Key::F11, 0x8500, 0x8700, 0x8900, 0x8B00},
    {Key::F12, 0x8600, 0x8800, 0x8A00, 0x8C00},
    {Key::Home, 0x4700, 0x4700, 0x7700, 0x9700},
    {Key::Up, 0x4800, 0x4800, 0x8D00, 0x9800},
    {Key::PgUp, 0x4900, 0x4900, 0x8400, 0x9900},
    {Key::Left, 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {Key::Center, 0x4C00, 0x4C00, 0x8F00, 0},
    {Key::Right, 0x4D00, 0x4D00, 0x7400, 0x9D00},
    {Key::End, 0x4F00, 0x4F00, 0x7500, 0x9F00},
    {Key::Down, 0x5000, 0x5000, 0x9100, 0xA000},
    {Key::PgDn, 0x5100, 0x5100, 0x7600, 0xA100},
    {Key::Ins, 0x5200, 0x5200, 0x9200, 0xA200},
    {Key::Del, 0x5300, 0x5300, 0x9300, 0xA300},
    // The keypad with Num Lock on: digits with the keypad's own scan codes, so a digit
    // typed there is not a key below 0x3600; with Shift they move as without Num Lock.
    {Key::Kp0, 0x5230, 0x5200, 0x9200, 0},
    {Key::Kp1, 0x4F31, 0x4F00, 0x7500, 0},
    {Key::Kp2, 0x5032, 0x5000, 0x9100, 0},
    {Key::Kp3, 0x5133, 0x5100, 0x7600, 0},
    {Key::Kp4, 0x4B34, 0x4B00, 0x7300, 0},
    {Key::Kp5, 0x4C35, 0x4C00, 0x8F00, 0},
    {Key::Kp6, 0x4D36, 0x4D00, 0x7400, 0},
    {Key::Kp7, 0x4737, 0x4700, 0x7700, 0},
    {Key::Kp8, 0x4838, 0x4800, 0x8D00, 0},
    {Key::Kp9, 0x4939, 0x4900, 0x8400, 0},
    {Key::KpDecimal, 0x532E, 0x5300, 0x9300, 0},
    {Key::KpDivide, 0x352F, 0x352F, 0x9500, 0xA400},
    {Key::KpMultiply, 0x372A, 0x372A, 0x9600, 0x3700},
    {Key::KpMinus, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {Key::KpPlus, 0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    {Key::KpEnter, 0x1C0D, 0x1C0D, 0x1C0A, 0xA600},
};

// Ctrl with a key that is not a letter.
struct CharCode {
  char32_t ch;
  uint16_t code;
};
constexpr CharCode kCtrlChars[] = {
    {'[', 0x1A1B}, {']', 0x1B1D}, {'\\', 0x2B1C}, {'6', 0x071E}, {'^', 0x071E},
    {'-', 0x0C1F}, {'_', 0x0C1F}, {'2', 0x0300}, {'@', 0x0300}, {' ', 0x3920},
};
// Alt with the top row: codes of their own.
constexpr CharCode kAltChars[] = {
    {'1', 0x7800}, {'2', 0x7900}, {'3', 0x7A00}, {'4', 0x7B00}, {'5', 0x7C00},
    {'6', 0x7D00}, {'7', 0x7E00}, {'8', 0x7F00}, {'9', 0x8000}, {'0', 0x8100},
    {'-', 0x8200}, {'=', 0x8300}, {' ', 0x3920},
};

std::optional<uint16_t> Lookup(const auto& table, char32_t ch) {
  for (const CharCode& entry : table)
    if (entry.ch == ch) return entry.code;
  return std::nullopt;
}

bool IsLetter(char32_t ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

std::optional<uint16_t> CodeOfChar(char32_t ch, uint8_t mods) {
  if (ch >= 0x80) {
    if (mods & (kModAlt | kModCtrl)) return std::nullopt;
    const std::optional<uint8_t> cp437 = UnicodeToCp437(ch);
    if (!cp437 || *cp437 < 0x80) return std::nullopt;
    return *cp437;  // scan code 0
  }
  const char letter = static_cast<char>(ch);
  if (mods & kModAlt) {
    if (IsLetter(ch)) return key::Alt(letter);
    if (auto code = Lookup(kAltChars, ch)) return code;
    // The enhanced keyboard: Alt+punctuation as its scan code alone.
    const uint16_t plain = BiosCodeOfChar(static_cast<uint8_t>(ch));
    if (ch > ' ' && plain >> 8) return static_cast<uint16_t>(plain & 0xFF00);
    return std::nullopt;
  }
  if (mods & kModCtrl) {
    if (IsLetter(ch)) return key::Ctrl(letter);
    return Lookup(kCtrlChars, ch);
  }
  if (ch < 0x20) return std::nullopt;
  return BiosCodeOfChar(static_cast<uint8_t>(ch));
}

}  // namespace

std::optional<uint16_t> BiosCode(const KeyEvent& key) {
  if (key.key == Key::Char) return CodeOfChar(key.ch, key.mods);
  for (const KeyCodes& codes : kKeyCodes) {
    if (codes.key != key.key) continue;
    const uint16_t code = key.mods & kModAlt    ? codes.alt
                          : key.mods & kModCtrl  ? codes.ctrl
                          : key.mods & kModShift ? codes.shift
                                                 : codes.plain;
    if (code == 0) return std::nullopt;
    return code;
  }
  return std::nullopt;
}

}  // namespace zipnav
