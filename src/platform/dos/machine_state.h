#pragma once
// The machine state carried through the environment from a parent to its child.
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"

namespace zipnav::dos {

// Variables that make Machine::FromEnvironment in a child give this machine back.
std::vector<std::pair<std::string, std::string>> StateVariables(const Config& config);

// Whether this process got its machine state from a parent DOS program (the program or the
// interpreter it runs) rather than being started from a host shell.
bool InheritedMachineState();

// "6.22" for the version word 0x1606.
std::string VersionText(uint16_t version);

}  // namespace zipnav::dos
