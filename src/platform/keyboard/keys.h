#pragma once
// BIOS key codes of the keys the program names: scan code in the high byte, character in
// the low byte.
#include <cstdint>

namespace zipnav::key {

inline constexpr uint16_t kEsc = 0x011B, kEnter = 0x1C0D, kCtrlEnter = 0x1C0A,
                          kBackspace = 0x0E08, kTab = 0x0F09, kSpace = 0x3920;
inline constexpr uint16_t kF1 = 0x3B00, kF2 = 0x3C00, kF3 = 0x3D00, kF4 = 0x3E00,
                          kF5 = 0x3F00, kF6 = 0x4000, kF7 = 0x4100, kF8 = 0x4200,
                          kF9 = 0x4300, kF10 = 0x4400;
inline constexpr uint16_t kHome = 0x4700, kUp = 0x4800, kPgUp = 0x4900, kLeft = 0x4B00,
                          kRight = 0x4D00, kEnd = 0x4F00, kDown = 0x5000, kPgDn = 0x5100,
                          kIns = 0x5200, kDel = 0x5300;
inline constexpr uint16_t kCtrlLeft = 0x7300, kCtrlRight = 0x7400, kCtrlEnd = 0x7500,
                          kCtrlPgDn = 0x7600, kCtrlHome = 0x7700, kCtrlPgUp = 0x8400;
inline constexpr uint16_t kAltEnter = 0x1C00;
// The pseudo-key of a mouse action (Keyboard::LastMouse says which); key tables bind it as
// 0x00 0xEF.
inline constexpr uint16_t kMouse = 0xEF00;
inline constexpr uint16_t kAltA = 0x1E00, kAltC = 0x2E00, kAltH = 0x2300, kAltM = 0x3200,
                          kAltR = 0x1300, kAltT = 0x1400, kAltV = 0x2F00;

// Ctrl+letter: the control character with the letter's scan code (Ctrl+K 0x250B).
uint16_t Ctrl(char letter);
// Alt+letter: the letter's scan code with character 0 (Alt+R 0x1300).
uint16_t Alt(char letter);

}  // namespace zipnav::key

namespace zipnav {
// The BIOS code a typed character gives on a US keyboard ('a' 0x1E61, 'A' 0x1E41,
// '1' 0x0231, space 0x3920); characters without a key of their own get scan code 0.
uint16_t BiosCodeOfChar(uint8_t ch);
}  // namespace zipnav
