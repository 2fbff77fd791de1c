// The browser over a 1 GiB text file: opening it, jumping to its end (which counts every
// line, for the status line's number) and searching for a string near its end, beside
// `less` doing the same in a pseudo-terminal ("G" or "/NEEDLE", then "=" for the line
// count). Peak memory of each run is taken from a child process (ru_maxrss).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/keyboard/keys.h"
#include "program/colour_sets.h"
#include "toolkit/browser.h"

#include "bench/support/quiet_platform.h"

namespace zipnav {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kFileBytes = uint64_t{1} << 30;
constexpr uint64_t kLineBytes = 64;
constexpr uint64_t kLines = kFileBytes / kLineBytes;
constexpr uint64_t kNeedleLine = kLines - 100;  // 1-based
const fs::path kDir = "/tmp/zipnav-bench-browser";
const fs::path kFile = kDir / "BIG.TXT";

std::string LineText(uint64_t number) {
  char text[kLineBytes + 1];
  std::snprintf(text, sizeof text, "%012llu %-50s\n", static_cast<unsigned long long>(number),
                number == kNeedleLine ? "the NEEDLE is here" : "a line of the benchmark file");
  return text;
}

// Made once and kept in /tmp between runs.
void MakeFile() {
  std::error_code ec;
  if (fs::file_size(kFile, ec) == kFileBytes) return;
  fs::create_directories(kDir);
  std::ofstream out(kFile, std::ios::binary | std::ios::trunc);
  std::string chunk;
  for (uint64_t n = 1; n <= kLines; ++n) {
    chunk += LineText(n);
    if (chunk.size() >= (1 << 20)) {
      out << chunk;
      chunk.clear();
    }
  }
  out << chunk;
}

dos::Config DriveC() {
  dos::Config config;
  config.drives['C'] = kDir;
  return config;
}

// Keys from a list, then Esc; no tones, no terminal.
struct BenchPlatform : bench::QuietDevices {
  dos::Machine machine{DriveC()};
  Screen screen;
  Platform platform{machine, screen, *this, *this, *this};
};

void TypeKeys(std::deque<uint16_t>& keys, std::string_view text) {
  for (char c : text) keys.push_back(BiosCodeOfChar(static_cast<uint8_t>(c)));
}

std::deque<uint16_t> EndKeys() { return {key::kCtrlPgDn}; }
std::deque<uint16_t> SearchKeys() {
  std::deque<uint16_t> keys{key::Ctrl('Q'), key::Ctrl('F')};
  TypeKeys(keys, "NEEDLE");
  keys.push_back(key::kEnter);
  keys.push_back(key::kEnter);
  return keys;
}

// Opens the file in a new browser, runs the keys and gives the line on top.
uint64_t Browse(std::deque<uint16_t> keys) {
  BenchPlatform p;
  p.keys = std::move(keys);
  Browser::Created created =
      Browser::Create(p.platform, Rect{2, 3, 79, 23}, ColourSet0(), Browser::kMaxBuffer);
  created.browser->OpenFile("C:\\BIG.TXT");
  created.browser->Process();
  return created.browser->CurrentLine();
}

// Peak resident memory (KiB) of a child that runs work, less that of a child doing nothing.
long ChildPeakKib(const std::function<void()>& work) {
  auto run = [](const std::function<void()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
      body();
      _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return usage.ru_maxrss;
  };
  const long idle = run([] {});
  return run(work) - idle;
}

void BM_BrowserOpen(benchmark::State& state) {
  MakeFile();
  for (auto _ : state) benchmark::DoNotOptimize(Browse({}));
}

void BM_BrowserOpenAndJumpToEnd(benchmark::State& state) {
  MakeFile();
  uint64_t top = 0;
  for (auto _ : state) top = Browse(EndKeys());
  if (top != kLines - 20) state.SkipWithError("wrong line after the jump");
  state.counters["top_line"] = static_cast<double>(top);
  state.counters["peak_kib"] = static_cast<double>(ChildPeakKib([] { Browse(EndKeys()); }));
}

void BM_BrowserJumpAgain(benchmark::State& state) {
  MakeFile();
  BenchPlatform p;
  Browser::Created created =
      Browser::Create(p.platform, Rect{2, 3, 79, 23}, ColourSet0(), Browser::kMaxBuffer);
  created.browser->OpenFile("C:\\BIG.TXT");
  p.keys = EndKeys();
  created.browser->Process();  // the index is built once
  for (auto _ : state) {
    p.keys = {key::kCtrlPgUp, key::kCtrlPgDn, key::kUp, key::kPgUp};
    created.browser->Process();
  }
}

void BM_BrowserSearchNearEnd(benchmark::State& state) {
  MakeFile();
  uint64_t top = 0;
  for (auto _ : state) top = Browse(SearchKeys());
  if (top != kNeedleLine) state.SkipWithError("search landed on the wrong line");
  state.counters["top_line"] = static_cast<double>(top);
  state.counters["peak_kib"] = static_cast<double>(ChildPeakKib([] { Browse(SearchKeys()); }));
}

// ---- less in a pseudo-terminal ------------------------------------------------------------

class Less {
 public:
  Less() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&fd_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("TERM", "xterm", 1);
      unsetenv("LESS");
      unsetenv("LESSOPEN");
      execlp("less", "less", kFile.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    WaitFor("benchmark file");
  }
  ~Less() {
    if (pid_ > 0) Quit();
  }
  // Sends keys, then "=", and waits for its report of lines and bytes.
  void Run(std::string_view keys) {
    Send(keys);
    Send("=");
    WaitFor("byte");
  }
  long Quit() {
    Send("q");
    rusage usage{};
    int status = 0;
    wait4(pid_, &status, 0, &usage);
    close(fd_);
    pid_ = -1;
    return usage.ru_maxrss;
  }
  bool ok() const { return ok_; }

 private:
  void Send(std::string_view bytes) {
    if (write(fd_, bytes.data(), bytes.size()) < 0) ok_ = false;
  }
  void WaitFor(std::string_view text) {
    std::string seen;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (seen.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) {
        ok_ = false;
        return;
      }
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 1000) <= 0) continue;
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) {
        ok_ = false;
        return;
      }
      seen.append(buffer, static_cast<size_t>(n));
      if (seen.size() > 65536) seen.erase(0, seen.size() - 1024);
    }
  }
  int fd_ = -1;
  pid_t pid_ = -1;
  bool ok_ = true;
};

bool HaveLess() { return std::system("command -v less >/dev/null 2>&1") == 0; }

void LessRun(benchmark::State& state, std::string_view keys) {
  MakeFile();
  if (!HaveLess()) {
    state.SkipWithError("less is not installed");
    return;
  }
  long peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Less less;
    state.ResumeTiming();
    less.Run(keys);
    state.PauseTiming();
    if (!less.ok()) state.SkipWithError("less did not answer");
    peak = less.Quit();
    state.ResumeTiming();
  }
  state.counters["peak_kib"] = static_cast<double>(peak);
}

void BM_LessJumpToEnd(benchmark::State& state) { LessRun(state, "G"); }
void BM_LessSearchNearEnd(benchmark::State& state) { LessRun(state, "/NEEDLE\r"); }

BENCHMARK(BM_BrowserOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrowserOpenAndJumpToEnd)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BrowserJumpAgain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrowserSearchNearEnd)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LessJumpToEnd)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LessSearchNearEnd)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace zipnav
