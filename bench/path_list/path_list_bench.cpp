// PathList opening over a drive C of 10,000 directories: created, read and first drawn.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "toolkit/path_list.h"

#include "bench/support/quiet_platform.h"

namespace zipnav {
namespace {

namespace fs = std::filesystem;


// 10,000 directories: all in the root (wide), or 100 in the root with 100 each (grid).
class Drive {
 public:
  explicit Drive(bool wide) {
    char pattern[] = "/tmp/zipnav-bench-XXXXXX";
    root_ = ::mkdtemp(pattern);
    for (int i = 0; i < 10000; ++i) {
      const std::string top = "D" + std::to_string(wide ? i : i / 100);
      fs::create_directories(wide ? root_ / top : root_ / top / ("S" + std::to_string(i % 100)));
    }
  }
  ~Drive() { fs::remove_all(root_); }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

void Open(benchmark::State& state, bool wide, const char* current_dir) {
  static Drive wide_drive(true), grid_drive(false);
  dos::Config config;
  config.drives['C'] = (wide ? wide_drive : grid_drive).root();
  config.current_dirs['C'] = current_dir;
  dos::Machine machine(config);
  Screen screen;
  bench::QuietDevices quiet;
  Platform platform{machine, screen, quiet, quiet, quiet};
  PathListConfig list_config;
  size_t rows = 0, bytes = 0;
  for (auto _ : state) {
    PathList::Created created = PathList::Create(platform, KeyTable({}), list_config);
    if (!created.list) {
      state.SkipWithError("PathList not created");
      return;
    }
    created.list->Open();
    benchmark::DoNotOptimize(screen.Cells().data());
    rows = created.list->RowCount();
    bytes = created.list->HeldBytes();
  }
  state.SetLabel(std::to_string(rows) + " rows, " + std::to_string(bytes) + " bytes");
}

void OpenWide(benchmark::State& state) { Open(state, true, ""); }
void OpenGridAtRoot(benchmark::State& state) { Open(state, false, ""); }
void OpenGridDeep(benchmark::State& state) { Open(state, false, "\\D57\\S42"); }
BENCHMARK(OpenWide)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenGridAtRoot)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenGridDeep)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zipnav
