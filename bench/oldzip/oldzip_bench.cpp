// Time to decode every member of one old-method fixture archive (what a test pass costs).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "oldzip/oldzip.h"

namespace {

struct Entry {
  uint16_t method, flags;
  uint32_t size;
  std::vector<uint8_t> data;
};

uint32_t Get(const std::vector<uint8_t>& z, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | z[at + i];
  return v;
}

// The members in local-header order (the fixtures have no data descriptors).
std::vector<Entry> Members(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> z{std::istreambuf_iterator<char>(in), {}};
  std::vector<Entry> entries;
  size_t at = 0;
  while (at + 30 <= z.size() && Get(z, at, 4) == 0x04034b50) {
    const size_t start = at + 30 + Get(z, at + 26, 2) + Get(z, at + 28, 2);
    const uint32_t csize = Get(z, at + 18, 4);
    entries.push_back({static_cast<uint16_t>(Get(z, at + 8, 2)),
                       static_cast<uint16_t>(Get(z, at + 6, 2)), Get(z, at + 22, 4),
                       {z.begin() + static_cast<long>(start),
                        z.begin() + static_cast<long>(start + csize)}});
    at = start + csize;
  }
  return entries;
}

void DecodeArchive(benchmark::State& state, const std::string& file) {
  const std::vector<Entry> entries = Members(std::string(ZIPNAV_BENCH_FIXTURES) + "/" + file);
  std::vector<uint8_t> out;
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const Entry& e : entries) {
      if (zipnav::oldzip::Decode(e.method, e.flags, e.data, e.size, out) !=
          zipnav::oldzip::Result::kOk) {
        state.SkipWithError("decode failed");
        return;
      }
      bytes += e.size;
    }
  }
  state.SetBytesProcessed(bytes);
}

}  // namespace

BENCHMARK_CAPTURE(DecodeArchive, shrunk, std::string("shrunk.zip"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DecodeArchive, reduced4, std::string("reduced4.zip"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DecodeArchive, imploded_8k_3trees, std::string("imploded_8k_3trees.zip"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DecodeArchive, imploded_4k_2trees, std::string("imploded_4k_2trees.zip"))
    ->Unit(benchmark::kMicrosecond);
