#pragma once
// Host commands from tests: Info-ZIP, 7-Zip and python3 check what our tools wrote.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace zipnav::test {

struct ShellRun {
  int status = -1;  // the exit code; -1 when it did not exit normally
  std::string out;  // standard output and error together
};

// The text as one word for /bin/sh.
std::string ShellQuote(std::string_view text);
// Runs a command through /bin/sh, in cwd when given.
ShellRun RunShell(const std::string& command, const std::filesystem::path& cwd = {});

// True when text (a command's output, a report) holds part.
inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// False once the host process is gone, or a zombie no one has reaped yet.
bool Runs(pid_t pid);
// True once the process has stopped running (ended, a zombie or gone), waited for up to limit.
bool StopsWithin(pid_t pid, std::chrono::milliseconds limit);

}  // namespace zipnav::test
