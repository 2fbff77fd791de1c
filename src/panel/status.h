#pragma once
// The main screen's status fields: the F5, F6 and F7 toggle labels and the free-space
// line, and the three toggles that pass their state on to the panel.
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "program/context.h"
#include "toolkit/dir_list.h"

namespace zipnav {

// The labels in their initial state.
void ShowStatusFields(Screen& screen);
// "Free Space:" and the free bytes of the process's current drive at column 3 of row 25.
void ShowFreeSpace(Platform& platform);
// Always 11 characters: the picture "###,###,###" up to 999,999,999 bytes, above it the
// figure in the first unit that fits ("  83,214 MB", "   1,204 GB"); stars when the drive
// gives no figure.
std::string FormatFreeSpace(int64_t bytes);

// F5, F6 and F7.
void ToggleMask(Platform& platform, MainScreenState& state, DirList& panel);
void CycleSort(Platform& platform, MainScreenState& state, DirList& panel);
void ToggleDrives(Platform& platform, MainScreenState& state, DirList& panel);

}  // namespace zipnav
