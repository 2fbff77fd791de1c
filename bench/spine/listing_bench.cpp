// F3 on an archive of 70,000 members in a real pseudo-terminal: from the key to the viewer's
// first full page, beside `unzip -v | less` from its start to its first full page, in the
// same harness. ZIPNAV_BENCH_PROGRAM names another build's zipnav to time instead (the
// drive and its tools stay this build's), for a figure before and after a change. Beside
// them, the parts of F3's time: the listing line run on its own until its report holds a
// page, and how soon a wait for more of a growing report sees bytes once they are written.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/e2e/harness.h"
#include "tests/support/headless.h"
#include "toolkit/browser.h"
#include "ui/text_viewer.h"

namespace zipnav {
namespace {

namespace fs = std::filesystem;
using e2e::Key;
using e2e::Options;
using e2e::PtyTerminal;
using e2e::Terminal;

constexpr auto kPatience = std::chrono::seconds(30);
// The first page takes about as long as the machine's noise moves it: the means are of more
// runs than the other figures'.
constexpr int kFirstPageRuns = 60;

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
    ->Iterations(kFirstPageRuns);
BENCHMARK_CAPTURE(BM_ZipnavF3ToFirstPage, 30_members, "FEW")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kFirstPageRuns);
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
    ->Iterations(kFirstPageRuns);
BENCHMARK_CAPTURE(BM_UnzipLessToFirstPage, 30_members, "FEW")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kFirstPageRuns);

BENCHMARK_CAPTURE(BM_UnzipLessToLastPage, 70000_members, "MANY")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

// F3's listing line through the drive's interpreter, from its start until the report holds
// the viewer's first page (kViewerPageLines line feeds) or, with to_end, until it has ended.
void ListingLineRun(benchmark::State& state, const char* area, bool to_end) {
  ListingDrive& drive = TheDrive();
  if (!drive.ok) {
    state.SkipWithError("the drive could not be made");
    return;
  }
  const fs::path report = drive.dir.path() / "FILE_ID.DIZ";
  const std::string comspec = (drive.dir.path() / "COMMAND.COM").string();
  const std::string line = std::string("C:\\DOS\\PKUNZIP.EXE -c -v C:\\FILES\\") + area +
                           "\\" + area + ".ZIP > c:\\file_id.diz";
  const std::string drives = "ZIPNAV_DRIVES=C=" + drive.dir.path().string();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(report);
    const char* argv[] = {comspec.c_str(), "/C", line.c_str(), nullptr};
    const char* envp[] = {drives.c_str(), nullptr};
    state.ResumeTiming();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv),
                    const_cast<char**>(envp)) != 0) {
      state.SkipWithError("the interpreter could not be started");
      return;
    }
    int status = 0;
    bool ended = false;
    auto running = [&] { return !ended && !(ended = waitpid(pid, &status, WNOHANG) == pid); };
    while (!fs::exists(report) && running())
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    if (!to_end) {
      PagedFile file(Browser::kMaxBuffer);
      if (file.Open(report, running) == PagedFile::OpenResult::kOk)
        benchmark::DoNotOptimize(file.HasLines(kViewerPageLines));
      state.PauseTiming();  // the rest of the listing is not timed
    }
    if (!ended) waitpid(pid, &status, 0);
    if (!to_end) state.ResumeTiming();
  }
}
void BM_ListingLineToFirstPage(benchmark::State& state, const char* area) {
  ListingLineRun(state, area, false);
}
void BM_ListingLineToItsEnd(benchmark::State& state, const char* area) {
  ListingLineRun(state, area, true);
}
BENCHMARK_CAPTURE(BM_ListingLineToFirstPage, 70000_members, "MANY")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_ListingLineToFirstPage, 30_members, "FEW")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_ListingLineToItsEnd, 70000_members, "MANY")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

// A wait for more of a report being written (the viewer's, PagedFile::Has), from the
// writer's write to the wait's return; the writer writes 2 ms into the wait.
void BM_GrowingReportWakeUp(benchmark::State& state) {
  test::TempDir dir;
  const fs::path path = dir.path() / "REPORT.TXT";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  PagedFile file(Browser::kMaxBuffer);
  if (fd < 0 || file.Open(path, [] { return true; }) != PagedFile::OpenResult::kOk) {
    state.SkipWithError("no report file");
    return;
  }
  uint64_t offset = 0;
  for (auto _ : state) {
    std::chrono::steady_clock::time_point written;
    std::thread writer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      written = std::chrono::steady_clock::now();
      if (::write(fd, "a line\n", 7) != 7) std::abort();
    });
    file.Has(offset);
    const auto seen = std::chrono::steady_clock::now();
    writer.join();
    state.SetIterationTime(std::chrono::duration<double>(seen - written).count());
    offset += 7;
  }
  ::close(fd);
}
BENCHMARK(BM_GrowingReportWakeUp)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(200);

}  // namespace
}  // namespace zipnav
