#pragma once
// The program's own command codes: F1..F10, Alt+R, Alt+M, Ins, Del, Alt+V, Alt+H, Alt+A,
// Alt+C, Alt+T, with select (Enter on a file) and quit (Esc). The panel's key table ends a
// run with one of them and the main loop dispatches it.
#include <cstdint>

namespace zipnav::command {

inline constexpr uint8_t kSelect = 3, kQuit = 4;
inline constexpr uint8_t kHelp = 201, kTest = 202, kList = 203, kMaximize = 204,
                         kToggleMask = 205, kCycleSort = 206, kToggleDrives = 207,
                         kInfo = 208, kMembers = 209, kNothing = 210, kRename = 211,
                         kMove = 212, kMakeDir = 213, kDelete = 214, kViewText = 215,
                         kHiddenHelp = 216, kAddFiles = 217, kCreateArchive = 218,
                         kAddInfo = 219;

}  // namespace zipnav::command
