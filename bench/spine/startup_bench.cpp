// The program in a real pseudo-terminal: start-up with -n until the screen is final (the
// screen it settles on, recorded once beforehand), next to Midnight Commander (mc -u) in the
// same directories and the same harness, and one Down key to its frame, with the bytes sent
// against the cells that changed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/headless.h"

namespace zipnav {
namespace {

namespace fs = std::filesystem;
using e2e::Key;
using e2e::Options;
using e2e::PtyTerminal;
using e2e::Terminal;

// A seeded drive C with a directory of archives to start in, made once.
struct Drive {
  Drive() {
    ok = test::SeedBuiltDriveC(dir.path());
    fs::create_directories(dir.path() / "FILES");
    for (int i = 0; i < 40; ++i)
      std::ofstream(dir.path() / "FILES" / ("ARC" + std::to_string(i) + ".ZIP")) << "";
    // An upload area of the size the old 1,259-entry store held: 1,258 archives and "..".
    fs::create_directories(dir.path() / "UPLOADS");
    for (int i = 0; i < 1258; ++i)
      std::ofstream(dir.path() / "UPLOADS" / ("UP" + std::to_string(i) + ".ZIP")) << "";
    // An upload area of today: 100,000 archives.
    fs::create_directories(dir.path() / "AREA");
    char name[16];
    for (int i = 0; i < kAreaFiles; ++i) {
      std::snprintf(name, sizeof name, "U%07d.ZIP", i);
      std::ofstream(dir.path() / "AREA" / name) << "";
    }
    // A file area of 5,000 archives.
    fs::create_directories(dir.path() / "AREA5K");
    for (int i = 0; i < 5000; ++i)
      std::ofstream(dir.path() / "AREA5K" / ("F" + std::to_string(i) + ".ZIP")) << "";
  }
  static constexpr int kAreaFiles = 100'000;
  test::TempDir dir;
  bool ok = true;
};

Drive& TheDrive() {
  static Drive drive;
  return drive;
}

Options ZipnavOptions(const char* start_dir = "FILES") {
  Drive& drive = TheDrive();
  return Options{{e2e::BinPath("zipnav"), "-n"},
                 {{"ZIPNAV_DRIVES", "C=" + drive.dir.path().string()},
                  {"ZIPNAV_SOUND", "off"},
                  {"TERM", "xterm-256color"}},
                 (drive.dir.path() / start_dir).string(),
                 80,
                 25};
}

// The panel's bottom frame corner and the free-space line are among the last cells
// start-up draws.
bool FirstFrameDone(const PtyTerminal& term) {
  return term.Cell(36, 23).ch == U'╛' && term.Contains("Free Space:");
}

void BM_ZipnavStartUpToFirstFrame(benchmark::State& state, const char* start_dir) {
  const Options options = ZipnavOptions(start_dir);  // the drive is made before the clock runs
  for (auto _ : state) {
    PtyTerminal term(options);
    if (!term.WaitFor([&] { return FirstFrameDone(term); })) {
      state.SkipWithError("no first frame");
      return;
    }
    state.PauseTiming();
    term.Send(e2e::Encode(Terminal::kXterm, Key::kEsc));
    term.Drain(std::chrono::milliseconds(60));  // a lone ESC, not Alt+y
    term.Send("y");
    term.WaitExit();
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(BM_ZipnavStartUpToFirstFrame, 40_archives, "FILES")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ZipnavStartUpToFirstFrame, 1258_archives, "UPLOADS")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ZipnavStartUpToFirstFrame, 100000_archives, "AREA")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

Options McOptions(const test::TempDir& home, const fs::path& start_dir) {
  return Options{{"/usr/bin/mc", "-u"},
                 {{"HOME", home.path().string()}, {"TERM", "xterm-256color"}},
                 start_dir.string(),
                 80,
                 25};
}

// mc in its own empty home, or in the 100,000-archive area beside the program.
void BM_McStartUpToFirstFrame(benchmark::State& state, const char* start_dir) {
  if (!fs::exists("/usr/bin/mc")) {
    state.SkipWithError("mc is not installed");
    return;
  }
  test::TempDir home;
  const Options options =
      McOptions(home, *start_dir ? TheDrive().dir.path() / start_dir : home.path());
  for (auto _ : state) {
    PtyTerminal term(options);
    // The button bar is the last line mc paints.
    if (!term.WaitFor([&] { return term.RowText(25).find("Quit") != std::string::npos; })) {
      state.SkipWithError("no first frame from mc");
      return;
    }
    state.PauseTiming();
    term.Send(e2e::Encode(Terminal::kXterm, Key::kF10));
    term.WaitExit(std::chrono::seconds(2));
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(BM_McStartUpToFirstFrame, empty_home, "")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_McStartUpToFirstFrame, 100000_archives, "AREA")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// In the 100,000-archive area: End to the frame that shows the last archive under the bar,
// then PgDn from the first entry to its frame; alternating, so each key has work to do.
void BM_ZipnavEndAndPgDnIn100000(benchmark::State& state) {
  PtyTerminal term(ZipnavOptions("AREA"));
  if (!term.WaitFor([&] { return FirstFrameDone(term); }, std::chrono::seconds(30))) {
    state.SkipWithError("no first frame");
    return;
  }
  char last[16];
  std::snprintf(last, sizeof last, "u%07d.zip", Drive::kAreaFiles - 1);
  const bool end = state.range(0) == 0;
  for (auto _ : state) {
    state.PauseTiming();
    term.Send(e2e::Encode(Terminal::kXterm, Key::kHome));
    term.WaitFor([&] { return term.RowText(4).find("..") != std::string::npos &&
                              term.Cell(7, 4).bg == 7; });
    state.ResumeTiming();
    if (end) {
      term.Send(e2e::Encode(Terminal::kXterm, Key::kEnd));
      if (!term.WaitFor([&] { return term.RowText(22).find(last) != std::string::npos &&
                                     term.Cell(7, 22).bg == 7; })) {
        state.SkipWithError("End did not reach the last archive");
        return;
      }
    } else {
      term.Send(e2e::Encode(Terminal::kXterm, Key::kPgDn));
      if (!term.WaitFor([&] { return term.Cell(7, 22).bg == 7; })) {
        state.SkipWithError("PgDn did not move the bar");
        return;
      }
    }
  }
}
BENCHMARK(BM_ZipnavEndAndPgDnIn100000)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("pgdn")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

// mc's End in the same area, to the frame that shows the last archive.
void BM_McEndIn100000(benchmark::State& state) {
  if (!fs::exists("/usr/bin/mc")) {
    state.SkipWithError("mc is not installed");
    return;
  }
  test::TempDir home;
  PtyTerminal term(McOptions(home, TheDrive().dir.path() / "AREA"));
  if (!term.WaitFor([&] { return term.RowText(25).find("Quit") != std::string::npos; },
                    std::chrono::seconds(30))) {
    state.SkipWithError("no first frame from mc");
    return;
  }
  char last[16];
  std::snprintf(last, sizeof last, "U%07d.ZIP", Drive::kAreaFiles - 1);
  for (auto _ : state) {
    state.PauseTiming();
    term.Send(e2e::Encode(Terminal::kXterm, Key::kHome));
    term.WaitFor([&] { return !term.Contains(last); });
    state.ResumeTiming();
    term.Send(e2e::Encode(Terminal::kXterm, Key::kEnd));
    if (!term.WaitFor([&] { return term.Contains(last); })) {
      state.SkipWithError("End did not reach the last archive");
      return;
    }
  }
}
BENCHMARK(BM_McEndIn100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

std::vector<e2e::CellView> Cells(const PtyTerminal& term) {
  std::vector<e2e::CellView> cells;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) cells.push_back(term.Cell(col, row));
  return cells;
}

// Digits match any digit: both programs show the disk's free space, which other work on the
// machine changes between one start and the next.
bool SameCell(const e2e::CellView& a, const e2e::CellView& b) {
  auto digit = [](char32_t ch) { return ch >= U'0' && ch <= U'9'; };
  return (a.ch == b.ch || (digit(a.ch) && digit(b.ch))) && a.fg == b.fg && a.bg == b.bg &&
         a.blink == b.blink && a.bold == b.bold;
}

// A program to start and the keys that end it.
struct Program {
  Options options;
  std::function<void(PtyTerminal&)> quit;
};

Program Zipnav(const char* start_dir) {
  return {ZipnavOptions(start_dir), [](PtyTerminal& term) {
            term.Send(e2e::Encode(Terminal::kXterm, Key::kEsc));
            term.Drain(std::chrono::milliseconds(60));  // a lone ESC, not Alt+y
            term.Send("y");
            term.WaitExit();
          }};
}

Program Mc(const char* start_dir) {
  // Without its hint line, whose text changes from one start to the next.
  static test::TempDir home;
  if (!fs::exists(home.path() / ".config/mc/ini")) {
    fs::create_directories(home.path() / ".config/mc");
    std::ofstream(home.path() / ".config/mc/ini") << "[Layout]\nmessage_visible=false\n";
  }
  return {Options{{"/usr/bin/mc", "-u"},
                  {{"HOME", home.path().string()}, {"TERM", "xterm-256color"}},
                  (TheDrive().dir.path() / start_dir).string(),
                  80,
                  25},
          [](PtyTerminal& term) {
            term.Send(e2e::Encode(Terminal::kXterm, Key::kF10));
            term.WaitExit(std::chrono::seconds(2));
          }};
}

bool SameScreen(const std::vector<e2e::CellView>& a, const std::vector<e2e::CellView>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!SameCell(a[i], b[i])) return false;
  return true;
}

// The screen a start settles on: nothing more arrives for half a second. The second start is
// the one kept: a first one may write its settings (mc does) and draw differently.
std::vector<e2e::CellView> SettledScreen(const Program& program, bool again = true) {
  if (again) SettledScreen(program, false);
  PtyTerminal term(program.options);
  size_t received = 0;
  do {
    received = term.BytesReceived();
    term.Drain(std::chrono::milliseconds(500));
  } while (term.BytesReceived() != received || received == 0);
  std::vector<e2e::CellView> screen = Cells(term);
  program.quit(term);
  return screen;
}

void BM_StartUpToFinalScreen(benchmark::State& state, Program (*make)(const char*),
                             const char* start_dir) {
  if (make == Mc && !fs::exists("/usr/bin/mc")) {
    state.SkipWithError("mc is not installed");
    return;
  }
  const Program program = make(start_dir);
  const std::vector<e2e::CellView> final_screen = SettledScreen(program);
  for (auto _ : state) {
    PtyTerminal term(program.options);
    if (!term.WaitFor([&] { return SameScreen(Cells(term), final_screen); })) {
      state.SkipWithError("the screen did not come to its final state");
      return;
    }
    state.PauseTiming();
    program.quit(term);
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(BM_StartUpToFinalScreen, zipnav_40_archives, Zipnav, "FILES")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_StartUpToFinalScreen, mc_40_archives, Mc, "FILES")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_StartUpToFinalScreen, zipnav_1258_archives, Zipnav, "UPLOADS")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_StartUpToFinalScreen, mc_1258_archives, Mc, "UPLOADS")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_StartUpToFinalScreen, zipnav_5000_archives, Zipnav, "AREA5K")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_StartUpToFinalScreen, mc_5000_archives, Mc, "AREA5K")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One Down key to its frame. Counters: the bytes the program sent for it, the cells that
// changed, and the ratio of the bytes to those cells' own bytes (character and attribute).
void BM_ZipnavDownKeyFrame(benchmark::State& state) {
  PtyTerminal term(ZipnavOptions());
  if (!term.WaitFor([&] { return FirstFrameDone(term); })) {
    state.SkipWithError("no first frame");
    return;
  }
  term.Drain(std::chrono::milliseconds(200));
  double bytes = 0, cells = 0;
  // The bar is the one entry row on a grey background.
  auto bar_row = [&] {
    for (int row = 4; row <= 22; ++row)
      if (term.Cell(7, row).bg == 7) return row;
    return 0;
  };
  for (auto _ : state) {
    const std::vector<e2e::CellView> before = Cells(term);
    const size_t received = term.BytesReceived();
    const int row = bar_row();
    const Key key = row < 22 ? Key::kDown : Key::kHome;
    const int next = row < 22 ? row + 1 : 4;
    term.Send(e2e::Encode(Terminal::kXterm, key));
    if (!term.WaitFor([&] { return bar_row() == next; })) {
      state.SkipWithError("the highlight did not move");
      return;
    }
    state.PauseTiming();
    term.Drain(std::chrono::milliseconds(20));
    const std::vector<e2e::CellView> after = Cells(term);
    int changed = 0;
    for (size_t i = 0; i < after.size(); ++i) changed += !SameCell(before[i], after[i]);
    bytes += static_cast<double>(term.BytesReceived() - received);
    cells += changed;
    state.ResumeTiming();
  }
  state.counters["bytes_sent"] = benchmark::Counter(bytes, benchmark::Counter::kAvgIterations);
  state.counters["cells_changed"] = benchmark::Counter(cells, benchmark::Counter::kAvgIterations);
  state.counters["bytes_per_cell_byte"] = cells > 0 ? bytes / (2 * cells) : 0;
}
BENCHMARK(BM_ZipnavDownKeyFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

}  // namespace
}  // namespace zipnav
