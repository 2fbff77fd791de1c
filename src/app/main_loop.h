#pragma once
// The main loop around the directory panel, its dispatch of command codes, the exit
// question and the closing steps.
#include <cstdint>

#include "app/context.h"

namespace zipnav {

// The program's own command codes: F1..F10, Alt+R, Alt+M, Ins, Del, Alt+V, Alt+H, Alt+A,
// Alt+C, Alt+T, with select (Enter on a file) and quit (Esc).
namespace command {
inline constexpr uint8_t kSelect = 3, kQuit = 4;
inline constexpr uint8_t kHelp = 201, kTest = 202, kList = 203, kMaximize = 204,
                         kToggleMask = 205, kCycleSort = 206, kToggleDrives = 207,
                         kInfo = 208, kMembers = 209, kNothing = 210, kRename = 211,
                         kMove = 212, kMakeDir = 213, kDelete = 214, kViewText = 215,
                         kHiddenHelp = 216, kAddFiles = 217, kCreateArchive = 218,
                         kAddInfo = 219;
}  // namespace command

// Runs the panel and the handler of each command it returns until the exit is confirmed,
// then the closing steps.
void RunMainLoop(Context& context);
// The one handler of a command code; codes without one do nothing.
void Dispatch(Context& context, uint16_t code);
// "Exit Program": sets exit_requested on Y.
void ConfirmExit(Context& context);
// Closes the panel, erases the work file, returns to the start directory and leaves the
// screen cleared yellow on black.
void ExitCleanup(Context& context);

}  // namespace zipnav
