#pragma once
// What the three tools share on their command lines: options ("-x", anywhere among the
// operands, any case) and the DOS machine that resolves their paths.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/dos.h"

namespace zipnav::ziplib {

struct CommandLine {
  std::set<std::string> options;  // lower case, without the "-"
  std::vector<std::string> operands;
};

// Operands take "/" as well as "\\" between directories, as typed in a shell.
CommandLine SplitCommandLine(int argc, char** argv);
// "-h", "-?" or "--help".
bool AsksForUsage(const CommandLine& line);

// The machine the tool runs in, or nullopt after printing why there is none.
std::optional<dos::Machine> LoadMachine(const char* tool);

}  // namespace zipnav::ziplib
