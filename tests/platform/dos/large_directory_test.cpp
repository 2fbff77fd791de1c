// A directory of thousands of entries, whose statuses are read on several threads: every
// entry comes with its own fields, in the order of the listing, however a search stops.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>

#include "tests/platform/dos/dos_fixture.h"

namespace zipnav::dos::test {
namespace {

constexpr int kArchives = 5000;  // more than a chunk of the look-ahead, and enough for threads

std::string ArchiveName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "A%05d.ZIP", i);
  return name;
}

class LargeDirectoryTest : public ::testing::Test {
 protected:
  LargeDirectoryTest() : machine_(DrivesConfig({{'C', c_.path()}})) {
    const fs::path files = c_.path() / "FILES";
    fs::create_directory(files);
    for (int i = 0; i < kArchives; ++i) {
      std::ofstream(files / ArchiveName(i)) << std::string(static_cast<size_t>(i % 701), 'x');
      if (i % 3 == 0) std::ofstream(files / ("N" + std::to_string(i) + ".TXT")) << "note";
    }
    fs::create_directory(files / "SUB.ZIP");
  }

  // name -> size of what a search offers, checked to come once each.
  std::map<std::string, uint32_t> Sizes(std::string_view spec, uint8_t attr, Snapshot& snapshot,
                                        size_t stop_after = SIZE_MAX) {
    std::map<std::string, uint32_t> sizes;
    machine_.FindFiles(spec, attr, [&](const DirEntry& e) {
      EXPECT_TRUE(sizes.emplace(e.name, e.size).second) << e.name;
      return sizes.size() < stop_after;
    }, snapshot);
    return sizes;
  }

  TempDir c_;
  Machine machine_;
};

TEST_F(LargeDirectoryTest, EveryEntryComesOnceWithItsOwnSize) {
  Snapshot snapshot;
  const std::map<std::string, uint32_t> zips = Sizes("C:\\FILES\\*.ZIP", kArchive, snapshot);
  ASSERT_EQ(zips.size(), static_cast<size_t>(kArchives));
  for (int i = 0; i < kArchives; ++i) EXPECT_EQ(zips.at(ArchiveName(i)), static_cast<uint32_t>(i % 701));

  // With the directory, and in the same snapshot: the statuses read ahead are the ones offered.
  const std::map<std::string, uint32_t> with_dir = Sizes("C:\\FILES\\*.ZIP", kDirectory, snapshot);
  EXPECT_EQ(with_dir.size(), zips.size() + 1);
  EXPECT_EQ(with_dir.count("SUB.ZIP"), 1u);
}

TEST_F(LargeDirectoryTest, ASearchStoppedEarlyLeavesTheRestToTheNext) {
  Snapshot snapshot;
  const std::map<std::string, uint32_t> first = Sizes("C:\\FILES\\*.*", kArchive, snapshot, 3000);
  EXPECT_EQ(first.size(), 3000u);
  Snapshot fresh;
  const std::map<std::string, uint32_t> alone = Sizes("C:\\FILES\\*.*", kArchive, fresh);
  const std::map<std::string, uint32_t> again = Sizes("C:\\FILES\\*.*", kArchive, snapshot);
  EXPECT_EQ(again, alone);
  EXPECT_EQ(alone.size(), static_cast<size_t>(kArchives + (kArchives + 2) / 3));
}

}  // namespace
}  // namespace zipnav::dos::test
