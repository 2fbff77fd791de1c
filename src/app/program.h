#pragma once
// The whole program on a given platform: start-up, the main loop and the exit steps.
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zipnav {

// Returns the exit code. args are the arguments after the program name.
int RunProgram(Platform& platform, const std::vector<std::string>& args);

}  // namespace zipnav
