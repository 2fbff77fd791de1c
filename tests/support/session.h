#pragma once
// A whole program run on the headless platform over a drive C laid out as a sysop's
// machine: the data files and tools in C:\DOS (on the DOS PATH), the interpreter as
// C:\COMMAND.COM, a few archives in C:\FILES where the program starts.
#include <optional>
#include <string>
#include <vector>

#include "tests/support/headless.h"

namespace zipnav::test {

inline const std::vector<std::string> kLocatedFiles = {
    "ZIPNAV.GRP", "ZIPNAV.SYS", "PKZIP.EXE", "PKZIPFIX.EXE",
    "PKUNZIP.EXE", "DELTREE.EXE", "MOVE.EXE",  "LHA.EXE"};

// An archive member to make: "DOCS/README.TXT"; a trailing "/" makes a directory entry.
struct Member {
  std::string name;
  std::string data;
};

dos::Config SessionConfig();
void WriteFile(const fs::path& path, std::string_view contents);

class Session {
 public:
  // install: the located files put in C:\DOS (all of them by default).
  explicit Session(dos::Config config = SessionConfig(),
                   const std::vector<std::string>& install = kLocatedFiles);

  // Runs the program until it ends (its exit code) or waits for a key after the script
  // (nullopt; the state is left for a look).
  std::optional<int> Run(const std::vector<std::string>& args = {"-n"});

  Headless h;
};

}  // namespace zipnav::test
