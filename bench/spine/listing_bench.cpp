// F3 on an archive of 70,000 members in a real pseudo-terminal: from the key to the viewer's
// first full page, beside `unzip -v | less` from its start to its first full page, in the
// same harness. ZIPNAV_BENCH_PROGRAM names another build's zipnav to time instead (the
// drive and its tools stay this build's), for a figure before and after a change.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/support/headless.h"

namespace zipnav {
namespace {

namespace fs = std::filesystem;
using e2e::Key;
using e2e::Options;
using e2e::PtyTerminal;
using e2e::Terminal;

constexpr auto kPatience = std::chrono::seconds(30);

// A seeded drive C with one archive in each of C:\FILES\MANY (70,000 small members) and
// C:\FILES\FEW (30 members: a listing just over a page, what the look itself costs), made once.
struct ListingDrive {
  ListingDrive() {
    ok = test::SeedBuiltDriveC(dir.path()) && MakeZip("MANY", 70000) && MakeZip("FEW", 30);
  }
  bool MakeZip(const std::string& area, int members) const {
    fs::create_directories(dir.path() / "FILES" / area);
    const std::string script =
        "python3 -c \"import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for i in range(int(sys.argv[2])):\n"
        "        info = zipfile.ZipInfo('D%03d/F%05d.TXT' % (i // 1000, i),\n"
        "            date_time=(2020, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i % 30) * 2))\n"
        "        z.writestr(info, ('member %d ' % i) * 20)\n\" " +
        (dir.path() / "FILES" / area / (area + ".ZIP")).string() + " " + std::to_string(members);
    return std::system(script.c_str()) == 0;
  }
  fs::path area(const char* name) const { return dir.path() / "FILES" / name; }
  test::TempDir dir;
  bool ok = true;
};

ListingDrive& TheDrive() {
  static ListingDrive drive;
  return drive;
}

bool HasText(const std::string& row) { return row.find_first_not_of(' ') != std::string::npos; }

// The viewer is up and its last row holds a line of the listing.
bool ViewerPageShown(const PtyTerminal& term) {
  return term.RowText(1).find("file_id.diz") != std::string::npos &&
         HasText(term.RowText(23).substr(1, 78));
}

// The viewer's line number on the status line ("Line N" at column 59); 0 when none shows.
long ViewerLine(const PtyTerminal& term) {
  const std::string status = term.RowText(1);
  if (status.find("file_id.diz") == std::string::npos || status.size() < 64) return 0;
  return std::strtol(status.c_str() + 63, nullptr, 10);
}

// With to_end, Ctrl+PgDn follows the first page and the clock runs until the last page shows
// (its top line past 69,000: the whole list is in).
void F3Run(benchmark::State& state, const char* area, bool to_end) {
  ListingDrive& drive = TheDrive();
  if (!drive.ok) {
    state.SkipWithError("the drive could not be made");
    return;
  }
  const char* other = std::getenv("ZIPNAV_BENCH_PROGRAM");
  PtyTerminal term(Options{{other ? other : e2e::BinPath("zipnav"), "-n"},
                           {{"ZIPNAV_DRIVES", "C=" + drive.dir.path().string()},
                            {"ZIPNAV_SOUND", "off"},
                            {"TERM", "xterm-256color"}},
                           drive.area(area).string(),
                           80,
                           25});
  if (!term.WaitFor([&] { return term.Contains("Free Space:"); }, kPatience)) {
    state.SkipWithError("no main screen");
    return;
  }
  term.Drain(std::chrono::milliseconds(200));
  for (auto _ : state) {
    term.Send(e2e::Encode(Terminal::kXterm, Key::kF3));
    if (!term.WaitFor([&] { return ViewerPageShown(term); }, kPatience)) {
      state.SkipWithError("no first page");
      return;
    }
    if (to_end) {
      term.Send(e2e::Encode(Terminal::kXterm, Key::kPgDn, e2e::kCtrl));
      if (!term.WaitFor([&] { return ViewerLine(term) > 69'000; }, kPatience)) {
        state.SkipWithError("no last page");
        return;
      }
    }
    state.PauseTiming();
    term.Send(e2e::Encode(Terminal::kXterm, Key::kEsc));
    term.WaitFor([&] { return ViewerLine(term) == 0 && term.Contains("Free Space:"); },
                 kPatience);
    term.Drain(std::chrono::milliseconds(100));
    state.ResumeTiming();
  }
}
void BM_ZipnavF3ToFirstPage(benchmark::State& state, const char* area) {
  F3Run(state, area, false);
}
void BM_ZipnavF3ToLastPage(benchmark::State& state, const char* area) {
  F3Run(state, area, true);
}
BENCHMARK_CAPTURE(BM_ZipnavF3ToFirstPage, 70000_members, "MANY")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_ZipnavF3ToFirstPage, 30_members, "FEW")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_ZipnavF3ToLastPage, 70000_members, "MANY")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

// less's first page: 24 lines of the listing above its prompt; with to_end, G follows and the
// clock runs until less says it shows the end.
void LessRun(benchmark::State& state, const char* area, bool to_end) {
  ListingDrive& drive = TheDrive();
  if (!drive.ok || !fs::exists("/usr/bin/less") || !fs::exists("/usr/bin/unzip")) {
    state.SkipWithError("no drive, less or unzip");
    return;
  }
  test::TempDir home;
  const Options options{{"/bin/sh", "-c", "unzip -v " + std::string(area) + ".ZIP | less"},
                        {{"HOME", home.path().string()}, {"LESS", ""}, {"TERM", "xterm-256color"}},
                        drive.area(area).string(),
                        80,
                        25};
  for (auto _ : state) {
    PtyTerminal term(options);
    if (!term.WaitFor([&] { return HasText(term.RowText(24)); }, kPatience)) {
      state.SkipWithError("no first page from less");
      return;
    }
    if (to_end) {
      term.Send("G");
      if (!term.WaitFor([&] { return term.RowText(25).find("(END)") != std::string::npos; },
                        kPatience)) {
        state.SkipWithError("no last page from less");
        return;
      }
    }
    state.PauseTiming();
    term.Send("q");
    term.WaitExit(std::chrono::seconds(5));
    state.ResumeTiming();
  }
}
void BM_UnzipLessToFirstPage(benchmark::State& state, const char* area) {
  LessRun(state, area, false);
}
void BM_UnzipLessToLastPage(benchmark::State& state, const char* area) {
  LessRun(state, area, true);
}
BENCHMARK_CAPTURE(BM_UnzipLessToFirstPage, 70000_members, "MANY")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_UnzipLessToFirstPage, 30_members, "FEW")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

BENCHMARK_CAPTURE(BM_UnzipLessToLastPage, 70000_members, "MANY")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

}  // namespace
}  // namespace zipnav
