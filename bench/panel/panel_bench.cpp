// The main panel over a root directory of archives (1,259, what the old entry store held,
// and an upload area of today, 100,000): read, sort, format and draw.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "panel/panel.h"
#include "program/colour_sets.h"

#include "bench/support/quiet_platform.h"

namespace zipnav {
namespace {

namespace fs = std::filesystem;


class ArchiveDirectory {
 public:
  explicit ArchiveDirectory(int count) {
    char pattern[] = "/tmp/zipnav-bench-XXXXXX";
    root_ = ::mkdtemp(pattern);
    // In the root, so no ".." is added: the list holds the archives alone.
    const fs::path& files = root_;
    for (int i = 0; i < count; ++i) {
      // Names, sizes and dates in different orders, so each sort has work to do.
      const fs::path path = files / ("A" + std::to_string((i * 7919LL) % 1000003) + ".ZIP");
      std::ofstream(path) << std::string((i * 37) % 3000, 'x');
      const utimbuf times{946684800 + (i * 104729) % 300000000,
                          946684800 + (i * 104729) % 300000000};
      ::utime(path.c_str(), &times);
    }
  }
  ~ArchiveDirectory() { fs::remove_all(root_); }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

void ReadSortDraw(benchmark::State& state) {
  static ArchiveDirectory small(1259), large(100'000);
  const int count = static_cast<int>(state.range(1));
  dos::Config config;
  config.drives['C'] = (count == 1259 ? small : large).root();
  dos::Machine machine(config);
  Screen screen;
  bench::QuietDevices quiet;
  Platform platform{machine, screen, quiet, quiet, quiet};
  ColourSet set = ColourSet0();
  set.SetPair(ColourSet::kFrame, 0x0E, 0x0E);
  auto panel = CreatePanel(platform, set);
  panel->SetSortOrder(static_cast<SortOrder>(state.range(0)));
  for (auto _ : state) {
    panel->Reread();
    panel->ReadNow();
    panel->Draw();
    benchmark::DoNotOptimize(screen.Cells().data());
  }
  if (panel->EntryCount() != count) state.SkipWithError("the panel did not list every archive");
  state.SetLabel(std::to_string(panel->EntryCount()) + " entries");
}
BENCHMARK(ReadSortDraw)
    ->ArgsProduct({{0, 1, 2}, {1259, 100'000}})
    ->ArgNames({"order", "entries"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zipnav
