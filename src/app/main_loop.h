#pragma once
// The main loop around the directory panel, its dispatch of command codes, the exit
// question and the closing steps.
#include <cstdint>

#include "program/commands.h"
#include "program/context.h"

namespace zipnav {

// Runs the panel and the handler of each command it returns until the exit is confirmed,
// then the closing steps.
void RunMainLoop(Context& context);
// The one handler of a command code; codes without one do nothing.
void Dispatch(Context& context, uint16_t code);
// "Exit Program": sets run.exit_requested on Y.
void ConfirmExit(Context& context);
// Closes the panel, erases the work file, returns to the start directory and leaves the
// screen cleared yellow on black.
void ExitCleanup(Context& context);

}  // namespace zipnav
