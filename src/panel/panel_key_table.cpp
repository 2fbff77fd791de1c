#include "panel/panel_key_table.h"

#include <array>

namespace zipnav {

namespace {
// Entry: length n, n - 1 key bytes, command. An extended key is 0 and its scan code.
constexpr std::array<uint8_t, 215> kPanelKeyTable = {
    // Cursor keys.
    3, 0, 0x48, 12,   // Up
    3, 0, 0x50, 13,   // Down
    3, 0, 0x49, 18,   // PgUp
    3, 0, 0x51, 19,   // PgDn
    3, 0, 0x4B, 10,   // Left
    3, 0, 0x4D, 11,   // Right
    // The program's own commands.
    3, 0, 0x3B, 201,  // F1
    3, 0, 0x3C, 202,  // F2
    3, 0, 0x3D, 203,  // F3
    3, 0, 0x3E, 204,  // F4
    3, 0, 0x3F, 205,  // F5
    3, 0, 0x40, 206,  // F6
    3, 0, 0x41, 207,  // F7
    3, 0, 0x42, 208,  // F8
    3, 0, 0x43, 209,  // F9
    3, 0, 0x44, 210,  // F10
    3, 0, 0x13, 211,  // Alt+R
    3, 0, 0x32, 212,  // Alt+M
    3, 0, 0x52, 213,  // Ins
    3, 0, 0x53, 214,  // Del
    3, 0, 0x2F, 215,  // Alt+V
    3, 0, 0x23, 216,  // Alt+H
    3, 0, 0x1E, 217,  // Alt+A
    3, 0, 0x2E, 218,  // Alt+C
    3, 0, 0x14, 219,  // Alt+T
    // The list's remaining keys; those bound above never get here.
    3, 0, 0x3B, 31,   // F1: help
    3, 0, 0x47, 8,    // Home
    3, 0, 0x4F, 9,    // End
    2, 0x05, 12,      // Ctrl+E
    2, 0x17, 12,      // Ctrl+W
    2, 0x18, 13,      // Ctrl+X
    2, 0x1A, 13,      // Ctrl+Z
    2, 0x12, 18,      // Ctrl+R
    2, 0x03, 19,      // Ctrl+C
    2, 0x13, 10,      // Ctrl+S
    2, 0x04, 11,      // Ctrl+D
    2, 0x1B, 4,       // Esc
    2, 0x0D, 3,       // Enter
    3, 0x11, 0x12, 8, // Ctrl+Q Ctrl+R
    3, 0x11, 0x03, 9, // Ctrl+Q Ctrl+C
    3, 0, 0x84, 22,   // Ctrl+PgUp
    3, 0, 0x76, 23,   // Ctrl+PgDn
    3, 0, 0x52, 30,   // Ins: mark
    3, 0, 0x53, 25,   // Del: unmark
    2, 0x20, 119,     // Space
    2, 0x2B, 119,     // +
    2, 0x2D, 25,      // -
    2, 0x0A, 84,      // Ctrl+Enter
    3, 0x0B, 0x02, 81,  // Ctrl+K Ctrl+B
    3, 0x0B, 0x0B, 82,  // Ctrl+K Ctrl+K
    3, 0, 0x41, 81,   // F7: block start
    3, 0, 0x42, 82,   // F8: block end
    3, 0x0B, 0x08, 7, // Ctrl+K Ctrl+H
    3, 0, 0xEF, 6,    // mouse pick
    3, 0, 0xEE, 4,    // mouse quit
    3, 0, 0xED, 31,   // mouse help
    // Alt+Enter (or Esc then Enter) for the terminals that send Ctrl+Enter as Enter.
    3, 0, 0x1C, 84,
    0,
};
}  // namespace

std::span<const uint8_t> PanelKeyTableBytes() { return kPanelKeyTable; }

KeyTable PanelKeyTable() { return KeyTable::FromBytes(kPanelKeyTable); }

}  // namespace zipnav
