#pragma once
// PanelKeyTable: the key bindings the directory panel (and every list that shares its keys)
// reads through. The cursor keys first, then the program's own commands, then the list's
// remaining keys, so a key bound twice acts as the program's command.
#include <cstdint>
#include <span>

#include "toolkit/key_table.h"

namespace zipnav {

// The 56 entries in the stored layout, ended by a 0 byte.
std::span<const uint8_t> PanelKeyTableBytes();
KeyTable PanelKeyTable();

}  // namespace zipnav
