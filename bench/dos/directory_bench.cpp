// Reading a directory through the DOS machine beside a plain readdir + stat loop doing the
// same work: every name read (the machine needs them all for its aliases, and a stable
// order needs them sorted), and a stat for each of the first 1,259 entries returned.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/dos.h"

namespace {

namespace fs = std::filesystem;
constexpr size_t kPanelEntries = 1259;

// One directory per size, made once: short names, long names and case twins mixed as an
// upload area has them.
const fs::path& Directory(size_t count) {
  static std::map<size_t, fs::path> made;
  auto& dir = made[count];
  if (!dir.empty()) return dir;
  dir = fs::temp_directory_path() / ("zipnav-bench-" + std::to_string(count) + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (size_t i = 0; i < count; ++i) {
    std::string name = i % 3 == 0   ? "FILE" + std::to_string(i) + ".ZIP"
                       : i % 3 == 1 ? "Some long upload name " + std::to_string(i) + ".zip"
                                    : "file" + std::to_string(i) + ".zip";
    std::ofstream(dir / name) << "x";
  }
  return dir;
}

struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    for (auto& entry : fs::directory_iterator(fs::temp_directory_path(), ec))
      if (entry.path().filename().string().rfind("zipnav-bench-", 0) == 0 &&
          entry.path().filename().string().find("-" + std::to_string(getpid())) != std::string::npos)
        fs::remove_all(entry.path(), ec);
  }
} cleanup;

void ThroughMachine(benchmark::State& state) {
  const fs::path& dir = Directory(state.range(0));
  zipnav::dos::Config config;
  config.drives['C'] = dir;
  zipnav::dos::Machine machine(config);
  for (auto _ : state) {
    size_t seen = 0;
    uint64_t bytes = 0;
    machine.FindFiles("C:\\*.*", zipnav::dos::kAnyFile, [&](const zipnav::dos::DirEntry& entry) {
      bytes += entry.size;
      return ++seen < kPanelEntries;
    });
    benchmark::DoNotOptimize(bytes);
  }
}

void PlainReaddirStat(benchmark::State& state) {
  const fs::path& dir = Directory(state.range(0));
  for (auto _ : state) {
    DIR* handle = opendir(dir.c_str());
    std::vector<std::string> names;
    while (const dirent* entry = readdir(handle))
      if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    closedir(handle);
    std::sort(names.begin(), names.end());
    int dirfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    uint64_t bytes = 0;
    for (size_t i = 0; i < names.size() && i < kPanelEntries; ++i) {
      struct stat st;
      if (fstatat(dirfd, names[i].c_str(), &st, 0) == 0) bytes += st.st_size;
    }
    close(dirfd);
    benchmark::DoNotOptimize(bytes);
  }
}

// The least any reader could do: stat the first entries readdir gives and stop, in no
// stable order and with no names for the rest.
void PlainReaddirStatStopEarly(benchmark::State& state) {
  const fs::path& dir = Directory(state.range(0));
  for (auto _ : state) {
    DIR* handle = opendir(dir.c_str());
    uint64_t bytes = 0;
    size_t seen = 0;
    while (const dirent* entry = readdir(handle)) {
      if (entry->d_name[0] == '.') continue;
      struct stat st;
      if (fstatat(dirfd(handle), entry->d_name, &st, 0) == 0) bytes += st.st_size;
      if (++seen == kPanelEntries) break;
    }
    closedir(handle);
    benchmark::DoNotOptimize(bytes);
  }
}

BENCHMARK(ThroughMachine)->Arg(1259)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainReaddirStat)->Arg(1259)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainReaddirStatStopEarly)->Arg(1259)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
