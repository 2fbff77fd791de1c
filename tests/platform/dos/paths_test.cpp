#include <gtest/gtest.h>

#include "tests/platform/dos/dos_fixture.h"

namespace zipnav::dos::test {
namespace {

class DosPathsTest : public ::testing::Test {
 protected:
  DosPathsTest() {
    c_.Write("FILES/ARC.ZIP", "zip");
    c_.Write("FILES/Long File Name.zip", "long");
    c_.Write("Files2/readme.txt", "lower");
    c_.Write("Files2/README.TXT", "upper");
    c_.Write("dos/PKZIP.EXE", "tool");
    d_.Write("WORK/NOTES.TXT", "notes");
    Config config = DrivesConfig({{'C', c_.path()}, {'D', d_.path()}});
    config.current_dirs['C'] = "\\FILES";
    config.current_dirs['D'] = "\\WORK";
    machine_.emplace(config);
  }
  TempDir c_, d_;
  std::optional<Machine> machine_;
};

TEST_F(DosPathsTest, FullPathCanonicalises) {
  const std::pair<const char*, const char*> cases[] = {
      {"arc.zip", "C:\\FILES\\ARC.ZIP"},         {"\\dos\\pkzip.exe", "C:\\DOS\\PKZIP.EXE"},
      {"d:notes.txt", "D:\\WORK\\NOTES.TXT"},    {"D:\\", "D:\\"},
      {"d:", "D:\\WORK"},                        {"c:..", "C:\\"},
      {"..\\DOS\\.\\x", "C:\\DOS\\X"},           {"C:\\A\\B\\..\\C", "C:\\A\\C"},
      {"name.", "C:\\FILES\\NAME"},              {"c:\\\\file.zip", "C:\\FILE.ZIP"},
      {"C:/DOS/PKZIP.EXE", "C:\\DOS\\PKZIP.EXE"}, {"\\FILES\\", "C:\\FILES"},
      {"c:\\caf\x82", "C:\\CAF\x90"},
  };
  for (const auto& [path, full] : cases) EXPECT_EQ(machine_->FullPath(path), std::optional<std::string>(full)) << path;
}

TEST_F(DosPathsTest, FullPathRefusesWhatDosRefuses) {
  const std::string deep = "\\" + std::string(8, 'A') + "\\" + std::string(8, 'B') + "\\" +
                           std::string(8, 'C') + "\\" + std::string(8, 'D') + "\\" +
                           std::string(8, 'E') + "\\" + std::string(8, 'F') + "\\" +
                           std::string(8, 'G') + "\\" + std::string(7, 'H');  // 71 characters
  const char* cases[] = {"E:\\X",        "1:\\X",          "\\..",         "..\\..",
                         "LONGFILENAME", "A.TXTX",         "A.B.C",        "MY FILE",
                         "*.ZIP",        "A?",             "A+B",          "...",
                         "A;B"};
  for (const char* path : cases) EXPECT_EQ(machine_->FullPath(path), std::nullopt) << path;
  EXPECT_EQ(machine_->FullPath(deep + "\\FILE.TXT"), std::nullopt);
  // 64 characters of directory are the most DOS keeps; a file may sit below them.
  const std::string longest = "\\DIRNAME1.EXT\\DIRNAME2.EXT\\DIRNAME3.EXT\\DIRNAME4.EXT\\ABCDEFGH.XY";
  ASSERT_EQ(longest.size(), 64u);
  EXPECT_EQ(machine_->FullPath(longest + "\\FILE.TXT"), "C:" + longest + "\\FILE.TXT");
  EXPECT_EQ(machine_->FullPath(longest + "Z\\FILE.TXT"), std::nullopt);
}

TEST_F(DosPathsTest, ResolvesCaseInsensitivelyAndThroughAliases) {
  EXPECT_EQ(machine_->Resolve("c:\\files\\arc.zip"), c_.path() / "FILES/ARC.ZIP");
  EXPECT_EQ(machine_->Resolve("LONGFI~1.ZIP"), c_.path() / "FILES/Long File Name.zip");
  EXPECT_EQ(machine_->Resolve("\\FILES2\\README.TXT"), c_.path() / "Files2/README.TXT");
  EXPECT_EQ(machine_->Resolve("\\FILES2\\README~1.TXT"), c_.path() / "Files2/readme.txt");
  EXPECT_EQ(machine_->Resolve("\\DOS"), c_.path() / "dos");
  EXPECT_EQ(machine_->Resolve("C:\\"), c_.path());
  EXPECT_EQ(machine_->Resolve("D:NOTES.TXT"), d_.path() / "WORK/NOTES.TXT");
  EXPECT_EQ(machine_->Resolve("MISSING.ZIP"), std::nullopt);
  EXPECT_EQ(machine_->Resolve("\\ARC.ZIP\\X"), std::nullopt);
  EXPECT_EQ(machine_->Resolve("NUL"), std::nullopt);  // a device, not a file
}

TEST_F(DosPathsTest, CreatesUnderTheUpperCaseNameUnlessAnEntryAnswers) {
  EXPECT_EQ(machine_->ResolveForCreate("new.zip"), c_.path() / "FILES/NEW.ZIP");
  EXPECT_EQ(machine_->ResolveForCreate("caf\x82.txt"), c_.path() / "FILES/CAF\xC3\x89.TXT");  // CP437 É as UTF-8
  EXPECT_EQ(machine_->ResolveForCreate("\\files2\\readme~1.txt"), c_.path() / "Files2/readme.txt");
  EXPECT_EQ(machine_->ResolveForCreate("\\dos\\pkzip.exe"), c_.path() / "dos/PKZIP.EXE");
  EXPECT_EQ(machine_->ResolveForCreate("\\NOWHERE\\NEW.ZIP"), std::nullopt);
  EXPECT_EQ(machine_->ResolveForCreate("NUL"), std::nullopt);
  EXPECT_EQ(machine_->ResolveForCreate("C:\\"), std::nullopt);
}

TEST_F(DosPathsTest, DosPathOfRoundTrips) {
  for (const char* dos : {"C:\\FILES\\LONGFI~1.ZIP", "C:\\FILES2\\README~1.TXT", "C:\\DOS", "D:\\WORK"}) {
    auto host = machine_->Resolve(dos);
    ASSERT_TRUE(host) << dos;
    EXPECT_EQ(machine_->DosPathOf(*host), std::optional<std::string>(dos));
  }
  EXPECT_EQ(machine_->DosPathOf(c_.path()), "C:\\");
  EXPECT_EQ(machine_->DosPathOf("/"), std::nullopt);  // outside every drive
}

TEST_F(DosPathsTest, NestedDriveTakesTheLongestPrefix) {
  Machine nested(DrivesConfig({{'C', c_.path()}, {'E', c_.path() / "FILES"}}));
  EXPECT_EQ(nested.DosPathOf(c_.path() / "FILES/ARC.ZIP"), "E:\\ARC.ZIP");
  EXPECT_EQ(nested.DosPathOf(c_.path() / "dos"), "C:\\DOS");
}

TEST_F(DosPathsTest, DevicesInEveryDirectory) {
  const std::pair<const char*, bool> cases[] = {
      {"NUL", true},       {"nul", true},        {"C:\\FILES\\NUL", true}, {"D:\\CON", true},
      {"PRN", true},       {"AUX", true},        {"LPT1", true},           {"NUL.TXT", true},
      {"NULL", false},     {"ARC.ZIP", false},   {"LPT2", false},          {"Q:\\NUL", false},
  };
  for (const auto& [path, device] : cases) EXPECT_EQ(machine_->IsDevice(path), device) << path;
}

TEST_F(DosPathsTest, ChangeDirFollowsDosAndFailsWithoutChange) {
  EXPECT_EQ(machine_->ChangeDir("\\dos"), Status::kOk);
  EXPECT_EQ(machine_->CurrentDir(), "C:\\DOS");
  EXPECT_EQ(machine_->ChangeDir("d:\\"), Status::kOk);  // a drive letter makes it current
  EXPECT_EQ(machine_->CurrentDrive(), 'D');
  EXPECT_EQ(machine_->CurrentDir('C'), "C:\\DOS");
  EXPECT_EQ(machine_->ChangeDir("WORK"), Status::kOk);
  EXPECT_EQ(machine_->CurrentDir(), "D:\\WORK");

  for (const char* bad : {"NOWHERE", "C:\\FILES\\ARC.ZIP", "Q:\\", "\\..", "BAD NAME"}) {
    EXPECT_EQ(machine_->ChangeDir(bad), Status::kPathNotFound) << bad;
    EXPECT_EQ(machine_->CurrentDrive(), 'D') << bad;
    EXPECT_EQ(machine_->CurrentDir('D'), "D:\\WORK") << bad;
    EXPECT_EQ(machine_->CurrentDir('C'), "C:\\DOS") << bad;
  }
}

TEST_F(DosPathsTest, SelectDrive) {
  EXPECT_TRUE(machine_->SelectDrive('d'));
  EXPECT_EQ(machine_->CurrentDrive(), 'D');
  EXPECT_EQ(machine_->CurrentDir(), "D:\\WORK");
  EXPECT_FALSE(machine_->SelectDrive('A'));
  EXPECT_EQ(machine_->CurrentDrive(), 'D');
  EXPECT_TRUE(machine_->DriveExists('c'));
  EXPECT_FALSE(machine_->DriveExists('Z'));
}

}  // namespace
}  // namespace zipnav::dos::test
