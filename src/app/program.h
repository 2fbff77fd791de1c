#pragma once
// The whole program on a given platform: start-up, the main loop and the exit steps.
#include <string>
#include <vector>

#include "platform/host_settings.h"
#include "platform/platform.h"

namespace zipnav {

// Returns the exit code. args are the arguments after the program name; settings are the
// host's, as main read them.
int RunProgram(Platform& platform, const std::vector<std::string>& args,
               const HostSettings& settings = {});

}  // namespace zipnav
