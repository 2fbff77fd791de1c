#include "platform/dos/process_group.h"

#include <signal.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace zipnav::dos {

namespace {

bool IsPid(const std::string& name) {
  pid_t pid = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
  return ec == std::errc{} && end == name.data() + name.size() && pid > 0;
}

}  // namespace

bool GroupRuns(pid_t group) {
  std::error_code ec;
  std::filesystem::directory_iterator proc("/proc", ec);
  if (ec) return kill(-group, 0) == 0;  // no process table to read: the signal's answer
  for (const auto& entry : proc) {
    if (!IsPid(entry.path().filename().string())) continue;
    std::ifstream file(entry.path() / "stat");
    std::string line;
    if (!std::getline(file, line)) continue;  // gone meanwhile
    // "pid (name) state ppid pgrp ...": the name may itself hold blanks and parentheses.
    const size_t name_end = line.rfind(')');
    if (name_end == std::string::npos) continue;
    std::istringstream fields(line.substr(name_end + 1));
    char state = 0;
    pid_t parent = 0, pgrp = 0;
    if (!(fields >> state >> parent >> pgrp)) continue;
    if (pgrp == group && state != 'Z' && state != 'X') return true;
  }
  return false;
}

}  // namespace zipnav::dos
