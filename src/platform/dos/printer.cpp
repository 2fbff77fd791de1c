#include "platform/dos/printer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/dos/cp437.h"

extern char** environ;

namespace zipnav::dos {

namespace {

std::optional<std::string> FindOnHostPath(std::string_view program) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::string_view rest = path;
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    if (dir.empty()) continue;  // an empty entry would mean the working directory: not trusted
    std::string candidate = dir + "/" + std::string(program);
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // A socket rather than a pipe: MSG_NOSIGNAL keeps a spooler that quits early from
    // killing us with SIGPIPE.
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::string_view PrinterMessage(PrinterStatus status) {
  switch (status) {
    case PrinterStatus::kOk: return "Printed";
    case PrinterStatus::kNoPrinter: return "No printer on LPT1";
    case PrinterStatus::kFailed: return "Printer error on LPT1";
  }
  return "";
}

Printer::~Printer() { Finish(); }

PrinterStatus Printer::Start() {
  if (pid_ >= 0) return PrinterStatus::kFailed;
  const std::optional<std::string> lp = FindOnHostPath("lp");
  if (!lp) return PrinterStatus::kNoPrinter;

  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
    return PrinterStatus::kFailed;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
  // The spooler's own chatter would land on our full-screen terminal.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char arg0[] = "lp";
  char* argv[] = {arg0, nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, lp->c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(sockets[1]);
  if (rc != 0) {
    close(sockets[0]);
    return PrinterStatus::kFailed;
  }
  fd_ = sockets[0];
  pid_ = pid;
  failed_ = false;
  return PrinterStatus::kOk;
}

PrinterStatus Printer::Write(std::span<const uint8_t> cp437) {
  if (fd_ < 0 || failed_) return PrinterStatus::kFailed;
  std::string utf8;
  utf8.reserve(cp437.size() + cp437.size() / 2);
  for (uint8_t b : cp437) {
    if (b < 0x80)
      utf8 += static_cast<char>(b);
    else
      AppendUtf8(utf8, Cp437ToUnicode(b));
  }
  if (!SendAll(fd_, utf8)) failed_ = true;
  return failed_ ? PrinterStatus::kFailed : PrinterStatus::kOk;
}

PrinterStatus Printer::Finish() {
  if (pid_ < 0) return PrinterStatus::kFailed;
  close(fd_);
  fd_ = -1;
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(pid_, &status, 0);
  } while (waited < 0 && errno == EINTR);
  pid_ = -1;
  const bool taken = waited >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return taken && !failed_ ? PrinterStatus::kOk : PrinterStatus::kFailed;
}

}  // namespace zipnav::dos
