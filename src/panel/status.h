#pragma once
// The main screen's status fields: the F5, F6 and F7 toggle labels and the free-space
// line, and the three toggles that pass their state on to the panel.
#include <cstdint>
#include <string>

#include "panel/panel.h"
#include "platform/platform.h"

namespace zipnav {

struct MainScreenState {
  bool ShowAllFiles = false;  // false: the archive masks
  int SortMode = 1;           // 1 Name, 2 Size, 3 Date
  bool ShowDrives = false;
};

// The labels in their initial state.
void ShowStatusFields(Screen& screen);
// "Free Space:" and the free bytes of the process's current drive at column 3 of row 25.
void ShowFreeSpace(Platform& platform);
// The picture "###,###,###"; stars in every digit place when nine digits do not hold it.
std::string FormatFreeSpace(int32_t bytes);

// F5, F6 and F7.
void ToggleMask(Platform& platform, MainScreenState& state, Panel& panel);
void CycleSort(Platform& platform, MainScreenState& state, Panel& panel);
void ToggleDrives(Platform& platform, MainScreenState& state, Panel& panel);

}  // namespace zipnav
