#pragma once
// How far a tool's long work has come. Started by the program (ZIPNAV_PROGRESS_FD names the
// pipe it reads), the tool reports whole percentages there, one a line; from a shell it
// shows a bar on standard output when that is a terminal, and nothing when it is not.
#include <cstdint>
#include <mutex>

namespace zipnav::tools {

class Progress {
 public:
  Progress();
  ~Progress();  // takes the bar off the terminal
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // The amount the whole work comes to (bytes, in any unit the tool likes).
  void SetTotal(uint64_t total);
  // Both may be called from any thread.
  void Add(uint64_t done);
  void Set(uint64_t done);
  // Takes the bar off the terminal before a line is printed; the next change brings it back.
  void Clear();

 private:
  void Show();  // with mutex_ held

  std::mutex mutex_;
  uint64_t total_ = 0, done_ = 0;
  int shown_ = -1;
  int report_fd_ = -1;
  bool to_terminal_ = false, bar_on_ = false;
};

// A tool whose work can be given up cleanly: SIGTERM (the program's Stop, or its end) only
// asks, and the tool stops at its next StopRequested check, removing what it wrote.
void CatchStop();
bool StopRequested();

}  // namespace zipnav::tools
