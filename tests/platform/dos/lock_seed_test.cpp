#include <gtest/gtest.h>

#include <fstream>

#include "platform/dos/seed.h"
#include "tests/platform/dos/dos_fixture.h"

namespace zipnav::dos::test {
namespace {

TEST(DosLock, OneInstancePerDriveC) {
  TempDir c, other;
  Machine first(DrivesConfig({{'C', c.path()}}));
  Machine second(DrivesConfig({{'C', c.path()}, {'D', other.path()}}));
  Machine elsewhere(DrivesConfig({{'C', other.path()}}));
  std::string error;
  {
    auto lock = first.LockDriveC(&error);
    ASSERT_TRUE(lock) << error;
    EXPECT_FALSE(second.LockDriveC(&error));
    EXPECT_NE(error.find("already running"), std::string::npos) << error;
    EXPECT_NE(error.find(c.path().string()), std::string::npos) << error;
    EXPECT_TRUE(elsewhere.LockDriveC(&error)) << error;
  }
  EXPECT_TRUE(second.LockDriveC(&error)) << error;  // released with the first
}

TEST(DosLock, UnwritableDriveC) {
  TempDir c;
  fs::create_symlink(c.path() / "elsewhere", c.path() / "ZIPNAV.LCK");
  Machine machine(DrivesConfig({{'C', c.path()}}));
  std::string error;
  EXPECT_FALSE(machine.LockDriveC(&error));  // a planted link is not followed
  EXPECT_NE(error.find("ZIPNAV.LCK"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(c.path() / "elsewhere"));
}

class DosSeedTest : public ::testing::Test {
 protected:
  DosSeedTest() {
    data_.Write("ZIPNAV.GRP", "*\nLOGO\n#\n");
    data_.Write("ZIPNAV.SYS", "the sysop\n");
  }
  TempDir c_, tools_, data_;
};

TEST_F(DosSeedTest, MakesTheToolLinksDataFilesAndInterpreter) {
  std::string error;
  ASSERT_TRUE(SeedDriveC(c_.path(), tools_.path(), data_.path(), &error)) << error;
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
  EXPECT_EQ(machine.Resolve("C:\\DOS\\PKZIP.EXE"), c_.path() / "DOS/PKZIP.EXE");
}

TEST_F(DosSeedTest, SeedingAgainKeepsTheUsersFilesAndRepointsLinks) {
  std::string error;
  ASSERT_TRUE(SeedDriveC(c_.path(), tools_.path(), data_.path(), &error)) << error;
  std::ofstream(c_.path() / "DOS/ZIPNAV.SYS") << "my own id line\n";
  fs::remove(c_.path() / "DOS/LHA.EXE");
  std::ofstream(c_.path() / "DOS/LHA.EXE") << "my own lha";
  TempDir new_tools;
  ASSERT_TRUE(SeedDriveC(c_.path(), new_tools.path(), data_.path(), &error)) << error;
  EXPECT_EQ(ReadHostFile(c_.path() / "DOS/ZIPNAV.SYS"), "my own id line\n");
  EXPECT_EQ(ReadHostFile(c_.path() / "DOS/LHA.EXE"), "my own lha");
  EXPECT_EQ(fs::read_symlink(c_.path() / "DOS/PKZIP.EXE"), new_tools.path() / "pkzip");
  EXPECT_EQ(fs::read_symlink(c_.path() / "COMMAND.COM"), new_tools.path() / "command");
  EXPECT_FALSE(fs::exists(fs::symlink_status(c_.path() / "DOS/PKZIP.EXE.new")));
}

TEST_F(DosSeedTest, MissingDataFileIsReported) {
  fs::remove(data_.path() / "ZIPNAV.GRP");
  std::string error;
  EXPECT_FALSE(SeedDriveC(c_.path(), tools_.path(), data_.path(), &error));
  EXPECT_NE(error.find("ZIPNAV.GRP"), std::string::npos) << error;
}

TEST_F(DosSeedTest, InstallLayout) {
  TempDir prefix;
  fs::create_directories(prefix.path() / "bin");
  EXPECT_EQ(ToolsDirOf(prefix.path() / "bin/zipnav"), prefix.path() / "bin");
  EXPECT_EQ(InstalledDataDirOf(prefix.path() / "bin/zipnav"), std::nullopt);
  fs::create_directories(prefix.path() / "libexec/zipnav");
  fs::create_directories(prefix.path() / "share/zipnav");
  EXPECT_EQ(ToolsDirOf(prefix.path() / "bin/zipnav"), prefix.path() / "libexec/zipnav");
  EXPECT_EQ(InstalledDataDirOf(prefix.path() / "bin/zipnav"), prefix.path() / "share/zipnav");
}

}  // namespace
}  // namespace zipnav::dos::test
