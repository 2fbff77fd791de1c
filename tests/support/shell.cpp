#include "tests/support/shell.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <fstream>

namespace zipnav::test {

std::string ShellQuote(std::string_view text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

ShellRun RunShell(const std::string& command, const std::filesystem::path& cwd) {
  const std::string line =
      (cwd.empty() ? "" : "cd " + ShellQuote(cwd.string()) + " && ") + command + " 2>&1";
  ShellRun run;
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

bool Runs(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  const size_t close = text.rfind(')');
  return close != std::string::npos && text.substr(close + 2, 1) != "Z";
}

bool StopsWithin(pid_t pid, std::chrono::milliseconds limit) {
  // Woken by the process's end itself; a process that is not ours is only looked at.
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return !Runs(pid);
  pollfd ended{fd, POLLIN, 0};
  int ready;
  do ready = poll(&ended, 1, static_cast<int>(limit.count()));
  while (ready < 0 && errno == EINTR);
  close(fd);
  return ready > 0 || !Runs(pid);
}

}  // namespace zipnav::test
