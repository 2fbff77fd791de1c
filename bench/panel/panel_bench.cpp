// The main panel over a full root directory (1,259 archives): read, sort, format and draw.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "panel/panel.h"
#include "ui/colour_sets.h"

#include "bench/support/quiet_platform.h"

namespace zipnav {
namespace {

namespace fs = std::filesystem;


class FullDirectory {
 public:
  FullDirectory() {
    char pattern[] = "/tmp/zipnav-bench-XXXXXX";
    root_ = ::mkdtemp(pattern);
    // In the root, so no ".." takes a place: 1,259 archives fill the list exactly.
    const fs::path& files = root_;
    for (int i = 0; i < 1259; ++i) {
      // Names, sizes and dates in different orders, so each sort has work to do.
      const fs::path path = files / ("A" + std::to_string((i * 7919) % 100000) + ".ZIP");
      std::ofstream(path) << std::string((i * 37) % 3000, 'x');
      const utimbuf times{946684800 + (i * 104729) % 300000000,
                          946684800 + (i * 104729) % 300000000};
      ::utime(path.c_str(), &times);
    }
  }
  ~FullDirectory() { fs::remove_all(root_); }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

void ReadSortDraw(benchmark::State& state) {
  static FullDirectory directory;
  dos::Config config;
  config.drives['C'] = directory.root();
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
  if (panel->EntryCount() != 1259) state.SkipWithError("the directory did not fill the list");
  state.SetLabel(std::to_string(panel->EntryCount()) + " entries");
}
BENCHMARK(ReadSortDraw)->Arg(0)->Arg(1)->Arg(2)->ArgName("order")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zipnav
