#pragma once
// Runs a tool as a child under hard limits (address space, CPU time, file size, a wall
// clock), so an archive that makes it run away fails the test instead of the machine.
#include <filesystem>
#include <string>
#include <vector>

namespace zipnav::test {

struct Guarded {
  int status = -1;   // exit code; -1 when it did not exit by itself
  int signal = 0;    // the signal that ended it, 0 when none
  bool timed_out = false;
  std::string out;   // standard output and error
  bool Clean() const { return signal == 0 && !timed_out && status >= 0; }
  bool Says(const std::string& word) const { return out.find(word) != std::string::npos; }
};

struct Limits {
  unsigned long memory_mb = 2048;
  unsigned cpu_seconds = 60;
  unsigned long file_mb = 256;
  unsigned wall_seconds = 120;
};

// tool is a name in ZIPNAV_BIN_DIR; it runs in cwd with drive C mapped on drive_c.
Guarded RunTool(const std::string& tool, const std::vector<std::string>& args,
                const std::filesystem::path& drive_c, const std::filesystem::path& cwd,
                const std::vector<std::string>& env = {}, Limits limits = {});

}  // namespace zipnav::test
