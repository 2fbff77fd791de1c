#pragma once
// Keys -> BIOS key codes, as a DOS program reads them from INT 16h: scan code in the high
// byte, character in the low byte.
#include <cstdint>
#include <optional>

#include "platform/keyboard/key_parser.h"

namespace zipnav {

// nullopt for a key the BIOS has no code for (Ctrl+F-less combinations, characters CP437
// lacks): such a key is dropped. Alt wins over Ctrl, Ctrl over Shift.
std::optional<uint16_t> BiosCode(const KeyEvent& key);

}  // namespace zipnav
