#include <gtest/gtest.h>
#include <sys/stat.h>

#include <tuple>

#include "tests/platform/dos/dos_fixture.h"

namespace zipnav::dos::test {
namespace {

using Fields = std::tuple<std::string, uint8_t, uint32_t, uint32_t, std::string>;

std::vector<Fields> Found(const Machine& machine, std::string_view spec, uint8_t attr,
                          Snapshot* snapshot, size_t stop_after = SIZE_MAX) {
  std::vector<Fields> found;
  auto visit = [&](const DirEntry& e) {
    found.emplace_back(e.name, e.attr, e.time, e.size, e.host_name);
    return found.size() < stop_after;
  };
  if (snapshot) machine.FindFiles(spec, attr, visit, *snapshot);
  else machine.FindFiles(spec, attr, visit);
  return found;
}

class DosSnapshotTest : public ::testing::Test {
 protected:
  DosSnapshotTest() : machine_(DrivesConfig({{'C', c_.path()}})) {
    c_.Write("FILES/ARC.ZIP", std::string(1500, 'x'));
    c_.Write("FILES/Second Archive.zip", "");
    c_.Write("FILES/README", "r");
    c_.Write("FILES/.hidden.zip", "h");
    c_.Write("FILES/locked.zip", "l");
    chmod((c_.path() / "FILES/locked.zip").c_str(), 0444);
    fs::create_directory(c_.path() / "FILES/SUB");
    fs::create_directory(c_.path() / "FILES/sub.zip");
    fs::create_symlink(c_.path() / "FILES/ARC.ZIP", c_.path() / "FILES/LINK.ZIP");
    fs::create_symlink(c_.path() / "nowhere", c_.path() / "FILES/DANGLE.ZIP");
    c_.Write("TOOLS/PKZIP.EXE", "p");
    EXPECT_EQ(machine_.ChangeDir("C:\\FILES"), Status::kOk);
  }
  TempDir c_;
  Machine machine_;
};

// Searches in a row over one snapshot (the panel's passes, a walk along the PATH) give
// exactly what each search gives on its own, whatever an earlier one looked at or where
// it stopped.
TEST_F(DosSnapshotTest, SearchesInARowGiveWhatEachGivesAlone) {
  struct Search {
    const char* spec;
    uint8_t attr;
    size_t stop_after = SIZE_MAX;
  };
  const Search searches[] = {
      {"*.*", kAnyFile, 3},          // stops early: the rest is not looked at yet
      {"C:\\FILES\\*.*", 0x3F},      // the same directory by its full path
      {"*.ZIP", 0x2F},
      {"*.zip", kArchive | kReadOnly},
      {"*", kDirectory},
      {"c:sub", kDirectory},
      {"\\TOOLS\\*.EXE", 0},          // another directory in the same snapshot
      {"..\\*.*", kDirectory},
      {"*.ARJ", kAnyFile},
      {"*.*", kAnyFile},
  };
  Snapshot snapshot;
  for (const Search& search : searches) {
    SCOPED_TRACE(search.spec);
    const auto alone = Found(machine_, search.spec, search.attr, nullptr, search.stop_after);
    EXPECT_EQ(Found(machine_, search.spec, search.attr, &snapshot, search.stop_after), alone);
  }
}

TEST_F(DosSnapshotTest, StatusesAreThoseOfASearchAlone) {
  Snapshot snapshot;
  auto status = [&](std::string_view spec) {
    return machine_.FindFiles(spec, kAnyFile, [](const DirEntry&) { return true; }, snapshot);
  };
  EXPECT_EQ(status("\\NOWHERE\\*.*"), Status::kPathNotFound);
  EXPECT_EQ(status("Q:\\*.*"), Status::kPathNotFound);
  EXPECT_EQ(status("*.ARJ"), Status::kNoMoreFiles);
  EXPECT_EQ(status("*.ZIP"), Status::kOk);
  c_.Write("NOWHERE/HERE.ZIP", "");  // a directory that failed once is looked for again
  EXPECT_EQ(status("\\NOWHERE\\*.*"), Status::kOk);
}

// A snapshot holds what it read; the next operation takes a new one and sees every change.
TEST_F(DosSnapshotTest, ANewSnapshotSeesWhatChangedOnDisk) {
  Snapshot first;
  ASSERT_EQ(Found(machine_, "*.ZIP", 0, &first).size(), 5u);
  c_.Write("FILES/NEW.ZIP", "n");
  fs::remove(c_.path() / "FILES/ARC.ZIP");
  EXPECT_EQ(Found(machine_, "*.ZIP", 0, &first).size(), 5u);
  Snapshot next;
  const auto now = Found(machine_, "*.ZIP", 0, &next);
  EXPECT_EQ(now, Found(machine_, "*.ZIP", 0, nullptr));
  std::vector<std::string> names;
  for (const Fields& f : now) names.push_back(std::get<0>(f));
  EXPECT_EQ(names, (std::vector<std::string>{"DANGLE.ZIP", "LINK.ZIP", "NEW.ZIP", "SECOND~1.ZIP",
                                             "LOCKED.ZIP"}));
}

}  // namespace
}  // namespace zipnav::dos::test
