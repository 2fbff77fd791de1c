#include "ziplib/command_line.h"

#include <cctype>
#include <cstdlib>

#include "ziplib/report.h"

namespace zipnav::ziplib {

CommandLine SplitCommandLine(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.size() > 1 && arg[0] == '-') {
      std::string option = arg.substr(1);
      for (char& c : option) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      line.options.insert(option);
    } else if (!arg.empty()) {
      for (char& c : arg)
        if (c == '/') c = '\\';
      line.operands.push_back(arg);
    }
  }
  return line;
}

bool AsksForUsage(const CommandLine& line) {
  return line.options.count("h") || line.options.count("?") || line.options.count("-help");
}

std::optional<dos::Machine> LoadMachine(const char* tool) {
  // libzip turns every member's DOS time into a time_t with mktime, and with TZ unset glibc
  // looks at /etc/localtime again on each call; named, the same zone is read once.
  if (!std::getenv("TZ")) setenv("TZ", ":/etc/localtime", 0);
  dos::Result<dos::Machine> machine = dos::Machine::FromEnvironment();
  if (!machine) {
    PrintLine(std::string(tool) + ": " + machine.message());
    return std::nullopt;
  }
  return std::move(*machine);
}

}  // namespace zipnav::ziplib
