#include "tools/toolcli/progress.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/host_file.h"

namespace zipnav::tools {

namespace {

constexpr int kBarWidth = 30;

volatile sig_atomic_t stop_requested = 0;

void OnStop(int) { stop_requested = 1; }

// The descriptor the program reads our reports from, when it gave one that is open.
int ReportDescriptor() {
  const char* text = std::getenv("ZIPNAV_PROGRESS_FD");
  if (!text) return -1;
  int fd = -1;
  const char* end = text + std::strlen(text);
  const auto [ptr, error] = std::from_chars(text, end, fd);
  if (error != std::errc() || ptr != end || fd < 3 || fcntl(fd, F_GETFD) < 0) return -1;
  return fd;
}

}  // namespace

namespace {

// A report to the program. When it has gone, the write fails instead of killing us
// (SIGPIPE is held back and taken), and the work stops as if it had asked: nobody waits for
// the result, and the tool's cleanup must still run.
void Report(int fd, const std::string& text) {
  sigset_t pipe_signal, old;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
  if (!dos::WriteAll(fd, text) && errno == EPIPE) {
    const timespec now{};
    sigtimedwait(&pipe_signal, nullptr, &now);
    stop_requested = 1;
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

Progress::Progress() : report_fd_(ReportDescriptor()) {
  to_terminal_ = report_fd_ < 0 && isatty(STDOUT_FILENO);
}

Progress::~Progress() { Clear(); }

void Progress::SetTotal(uint64_t total) {
  std::lock_guard lock(mutex_);
  total_ = total;
  Show();
}

void Progress::Add(uint64_t done) {
  std::lock_guard lock(mutex_);
  done_ += done;
  Show();
}

void Progress::Set(uint64_t done) {
  std::lock_guard lock(mutex_);
  done_ = done;
  Show();
}

void Progress::Clear() {
  std::lock_guard lock(mutex_);
  if (!bar_on_) return;
  std::fputs(("\r" + std::string(kBarWidth + 8, ' ') + "\r").c_str(), stdout);
  std::fflush(stdout);
  bar_on_ = false;
  shown_ = -1;
}

void Progress::Show() {
  if (report_fd_ < 0 && !to_terminal_) return;
  const uint64_t done = done_ < total_ ? done_ : total_;
  const int percent = total_ == 0 ? 0 : static_cast<int>(done * 100 / total_);
  if (percent == shown_) return;
  shown_ = percent;
  if (report_fd_ >= 0) {
    Report(report_fd_, std::to_string(percent) + "\n");
    return;
  }
  const int filled = percent * kBarWidth / 100;
  std::string bar = "\r[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] ";
  const std::string figure = std::to_string(percent) + "%";
  bar += std::string(4 - figure.size(), ' ') + figure;
  std::fflush(stdout);
  std::fputs(bar.c_str(), stdout);
  std::fflush(stdout);
  bar_on_ = true;
}

void CatchStop() {
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested() { return stop_requested != 0; }

}  // namespace zipnav::tools
