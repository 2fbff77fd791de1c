#include <gtest/gtest.h>

#include <fstream>

#include "platform/dos/seed.h"
#include "tests/platform/dos/dos_fixture.h"
#include "tests/support/shell.h"
#include "tests/support/small_disk.h"

namespace zipnav::dos::test {
namespace {

// The first two machines share the directory behind C: but not their other drives, so the refusal
// shows that the lock follows that directory and not the whole configuration.
TEST(DosLock, OneInstancePerDriveC) {
  TempDir c, other;
  Machine first(DrivesConfig({{'C', c.path()}}));
  Machine second(DrivesConfig({{'C', c.path()}, {'D', other.path()}}));
  Machine elsewhere(DrivesConfig({{'C', other.path()}}));
  {
    // The lock lasts as long as this result, so the end of the block releases it for the attempt
    // after it.
    auto lock = first.LockDriveC();
    ASSERT_TRUE(lock) << lock.message();
    auto refused = second.LockDriveC();
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.message().find("already running"), std::string::npos) << refused.message();
    EXPECT_NE(refused.message().find(c.path().string()), std::string::npos) << refused.message();
    // Here C: is another directory, so the lock is granted while the first one is still held.
    auto other = elsewhere.LockDriveC();
    EXPECT_TRUE(other) << other.message();
  }
  auto again = second.LockDriveC();
  EXPECT_TRUE(again) << again.message();  // released with the first
}

TEST(DosLock, LeavesNoFileOnDriveCWhileHeldOrAfter) {
  TempDir c;
  Machine machine(DrivesConfig({{'C', c.path()}}));
  {
    auto lock = machine.LockDriveC();
    ASSERT_TRUE(lock) << lock.message();
    EXPECT_TRUE(fs::is_empty(c.path()));
  }
  EXPECT_TRUE(fs::is_empty(c.path()));
}

TEST(DosLock, APlantedLockLinkIsNeitherFollowedNorNeeded) {
  TempDir c;
  fs::create_symlink(c.path() / "elsewhere", c.path() / "ZIPNAV.LCK");
  Machine machine(DrivesConfig({{'C', c.path()}}));
  auto lock = machine.LockDriveC();
  EXPECT_TRUE(lock) << lock.message();
  EXPECT_FALSE(fs::exists(c.path() / "elsewhere"));
}

TEST(DosLock, ADriveCThatIsNotADirectoryIsRefused) {
  TempDir c;
  std::ofstream(c.path() / "plain") << "not a directory";
  Machine machine(DrivesConfig({{'C', c.path() / "plain"}}));
  auto refused = machine.LockDriveC();
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.message().find("drive C"), std::string::npos) << refused.message();
}

// The tools directory stays empty, because seeding makes links without needing their targets. The
// data files are there before each test, which may alter or remove them.
class DosSeedTest : public ::testing::Test {
 protected:
  DosSeedTest() {
    data_.Write("ZIPNAV.GRP", "*\nLOGO\n#\n");
    data_.Write("ZIPNAV.SYS", "the sysop\n");
  }
  TempDir c_, tools_, data_;
};

TEST_F(DosSeedTest, MakesTheToolLinksDataFilesAndInterpreter) {
  const Result<void> seeded = SeedDriveC(c_.path(), tools_.path(), data_.path());
  ASSERT_TRUE(seeded) << seeded.message();
  // Place on the drive and file name in the tools directory. COMMAND.COM goes in the root, the
  // other links in DOS.
  const std::pair<const char*, const char*> links[] = {
      {"DOS/PKZIP.EXE", "pkzip"}, {"DOS/PKUNZIP.EXE", "pkunzip"}, {"DOS/PKZIPFIX.EXE", "pkzipfix"},
      {"DOS/LHA.EXE", "lha"},     {"DOS/MOVE.EXE", "move"},       {"DOS/DELTREE.EXE", "deltree"},
      {"DOS/ARJ.EXE", "arj"},     {"DOS/ARC.EXE", "arc"},         {"COMMAND.COM", "command"}};
  for (const auto& [at, tool] : links) {
    ASSERT_TRUE(fs::is_symlink(c_.path() / at)) << at;  // dangling until the tool is built
    EXPECT_EQ(fs::read_symlink(c_.path() / at), tools_.path() / tool) << at;
  }
  EXPECT_EQ(ReadHostFile(c_.path() / "DOS/ZIPNAV.GRP"), "*\nLOGO\n#\n");
  EXPECT_EQ(ReadHostFile(c_.path() / "DOS/ZIPNAV.SYS"), "the sysop\n");
  // The program finds them along the default PATH.
  Machine machine(DrivesConfig({{'C', c_.path()}}));
  uint8_t attr = 0;
  EXPECT_EQ(machine.GetAttr("C:\\DOS\\ZIPNAV.GRP", attr), Status::kOk);
  // The answer is the path of the link on the drive, not of the tool it points to.
  EXPECT_EQ(machine.Resolve("C:\\DOS\\PKZIP.EXE"), c_.path() / "DOS/PKZIP.EXE");
}

TEST_F(DosSeedTest, SeedingAgainKeepsTheUsersFilesAndRepointsLinks) {
  Result<void> seeded = SeedDriveC(c_.path(), tools_.path(), data_.path());
  ASSERT_TRUE(seeded) << seeded.message();
  std::ofstream(c_.path() / "DOS/ZIPNAV.SYS") << "my own id line\n";
  // The link has to go first: a stream opened on it would follow it and write into the tools
  // directory.
  fs::remove(c_.path() / "DOS/LHA.EXE");
  std::ofstream(c_.path() / "DOS/LHA.EXE") << "my own lha";
  // Repointing PKZIP.EXE must neither overwrite nor remove a neighbour with a similar name.
  std::ofstream(c_.path() / "DOS/PKZIP.EXE.new") << "a file beside a link";
  // A second tools directory has a different path, so a link that was merely kept would still show
  // the old one.
  TempDir new_tools;
  seeded = SeedDriveC(c_.path(), new_tools.path(), data_.path());
  ASSERT_TRUE(seeded) << seeded.message();
  EXPECT_EQ(ReadHostFile(c_.path() / "DOS/ZIPNAV.SYS"), "my own id line\n");
  EXPECT_EQ(ReadHostFile(c_.path() / "DOS/LHA.EXE"), "my own lha");
  EXPECT_EQ(fs::read_symlink(c_.path() / "DOS/PKZIP.EXE"), new_tools.path() / "pkzip");
  EXPECT_EQ(fs::read_symlink(c_.path() / "COMMAND.COM"), new_tools.path() / "command");
  EXPECT_EQ(ReadHostFile(c_.path() / "DOS/PKZIP.EXE.new"), "a file beside a link");
  size_t names = 0;
  for (const auto& entry : fs::directory_iterator(c_.path() / "DOS")) {
    EXPECT_EQ(entry.path().filename().string().find(".zipnav-"), std::string::npos) << entry.path();
    ++names;
  }
  // LHA.EXE still counts among the eight though it is now a plain file, and COMMAND.COM is outside
  // this directory: 8 + 2 + 1 = 11.
  EXPECT_EQ(names, 11u) << "eight tools, two data files and the user's file";
}

TEST_F(DosSeedTest, MissingDataFileIsReported) {
  // ZIPNAV.SYS stays in place, so the message has to name the one file that is missing.
  fs::remove(data_.path() / "ZIPNAV.GRP");
  const Result<void> seeded = SeedDriveC(c_.path(), tools_.path(), data_.path());
  ASSERT_FALSE(seeded);
  EXPECT_NE(seeded.message().find("ZIPNAV.GRP"), std::string::npos) << seeded.message();
}

// zipnav-seed on a full disk: it says so, and leaves neither a cut-short data file (which
// would pass for the user's own from then on) nor a temporary.
TEST_F(DosSeedTest, FullDiskLeavesNoPartOfADataFile) {
  data_.Write("ZIPNAV.GRP", std::string(20'000, 'g'));
  zipnav::test::SmallDisk disk(c_.path());
  disk.Fill(0);
  std::string command = "env";
  for (const std::string& setting : disk.Env()) command += " " + zipnav::test::ShellQuote(setting);
  for (const fs::path& arg :
       {fs::path(ZIPNAV_BIN_DIR) / "zipnav-seed", c_.path(), tools_.path(), data_.path()})
    command += " " + zipnav::test::ShellQuote(arg.string());
  const zipnav::test::ShellRun run = zipnav::test::RunShell(command);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("cannot copy"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Not enough disk space"), std::string::npos) << run.out;
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(c_.path() / "DOS"))
    if (!fs::is_symlink(entry.symlink_status())) files.push_back(entry.path().filename());
  EXPECT_EQ(files, std::vector<std::string>{});
}

// A work drive for one job gets the same files as a kept one, and a data file that cannot be
// read whole leaves no part of itself either way.
TEST_F(DosSeedTest, ScratchSeedingWritesTheSameFilesAndNoPartOfOne) {
  // An uncommon mode shows whether permissions are copied from the source or come from the umask.
  fs::permissions(data_.path() / "ZIPNAV.SYS", fs::perms(0640));
  for (const Seeding seeding : {Seeding::kLasting, Seeding::kScratch}) {
    // A new drive for each way of seeding, since files already there would be kept and prove
    // nothing.
    TempDir c;
    const Result<void> seeded = SeedDriveC(c.path(), tools_.path(), data_.path(), seeding);
    ASSERT_TRUE(seeded) << seeded.message();
    for (const char* name : {"ZIPNAV.GRP", "ZIPNAV.SYS"}) {
      EXPECT_EQ(ReadHostFile(c.path() / "DOS" / name), ReadHostFile(data_.path() / name)) << name;
      EXPECT_EQ(fs::status(c.path() / "DOS" / name).permissions(),
                fs::status(data_.path() / name).permissions())
          << name;
    }
  }
  fs::remove(data_.path() / "ZIPNAV.GRP");
  fs::create_directory(data_.path() / "ZIPNAV.GRP");  // opens, but reads fail
  for (const Seeding seeding : {Seeding::kLasting, Seeding::kScratch}) {
    TempDir c;
    const Result<void> seeded = SeedDriveC(c.path(), tools_.path(), data_.path(), seeding);
    ASSERT_FALSE(seeded);
    EXPECT_NE(seeded.message().find("cannot copy"), std::string::npos) << seeded.message();
    // Links may remain after the failure, but a regular file here would be part of a data file.
    for (const auto& entry : fs::directory_iterator(c.path() / "DOS"))
      EXPECT_TRUE(fs::is_symlink(entry.symlink_status())) << entry.path() << " was left";
  }
}

TEST_F(DosSeedTest, InstallLayout) {
  TempDir prefix;
  fs::create_directories(prefix.path() / "bin");
  // With bin alone, the tools are looked for beside the program and there is no installed data
  // directory. The program file itself is never created; its path is enough.
  EXPECT_EQ(ToolsDirOf(prefix.path() / "bin/zipnav"), prefix.path() / "bin");
  EXPECT_EQ(InstalledDataDirOf(prefix.path() / "bin/zipnav"), std::nullopt);
  fs::create_directories(prefix.path() / "libexec/zipnav");
  fs::create_directories(prefix.path() / "share/zipnav");
  // Once libexec/zipnav exists next to bin, it is preferred to the program's own directory.
  EXPECT_EQ(ToolsDirOf(prefix.path() / "bin/zipnav"), prefix.path() / "libexec/zipnav");
  EXPECT_EQ(InstalledDataDirOf(prefix.path() / "bin/zipnav"), prefix.path() / "share/zipnav");
}

}  // namespace
}  // namespace zipnav::dos::test
