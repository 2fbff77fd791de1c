/*
 * Builds DOS machines from environment variables and checks what they make of them: drive map,
 * settings, version and start directory. Each test lays out temporary directories, sets the
 * variables through ScopedEnv and, where the start matters, enters a directory before calling
 * Machine::FromEnvironment. Environment and working directory belong to the whole process, so both
 * are changed through scope objects, which put the old state back in reverse order of their
 * making.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/platform/dos/dos_fixture.h"

namespace zipnav::dos::test {
namespace {

// Runs in a given host directory and comes back.
class InDirectory {
 public:
  // The old directory must be read before the change, which the initializer list ensures by
  // running ahead of the body.
  explicit InDirectory(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
  ~InDirectory() { fs::current_path(saved_); }

 private:
  fs::path saved_;
};

// The machine-state variables a test starts without.
EnvValues Clean(EnvValues values) {
  // emplace leaves a name that is already there alone, so the values a test gives win and only the
  // others are removed.
  for (const char* name : {"ZIPNAV_DRIVES", "ZIPNAV_PATH", "ZIPNAV_COMSPEC", "ZIPNAV_DOSVER",
                           "ZIPNAV_DRIVE", "ZIPNAV_CURDIRS"})
    values.emplace(name, std::nullopt);
  return values;
}

TEST(DosEnvironment, BadConfigurationsNameTheFault) {
  TempDir c;
  const std::string good = "C=" + c.path().string();
  struct Case {
    EnvValues env;
    const char* names;  // what the line must mention
  } cases[] = {
      {{{"ZIPNAV_DRIVES", "C"}}, "\"C\""},
      {{{"ZIPNAV_DRIVES", "C="}}, "\"C=\""},
      {{{"ZIPNAV_DRIVES", "CD=/tmp"}}, "CD=/tmp"},
      {{{"ZIPNAV_DRIVES", "1=/tmp"}}, "1=/tmp"},
      {{{"ZIPNAV_DRIVES", good + ";D=/no/such/dir"}}, "/no/such/dir"},
      {{{"ZIPNAV_DRIVES", "D=" + c.path().string()}}, "drive C"},
      {{{"ZIPNAV_DRIVES", good}, {"ZIPNAV_DOSVER", "six"}}, "six"},
      {{{"ZIPNAV_DRIVES", good}, {"ZIPNAV_DOSVER", "6.222"}}, "6.222"},
      {{{"ZIPNAV_DRIVES", good}, {"ZIPNAV_DRIVE", "Q"}}, "ZIPNAV_DRIVE"},
      {{{"ZIPNAV_DRIVES", good}, {"ZIPNAV_DRIVE", "C"}, {"ZIPNAV_CURDIRS", "C=FILES"}}, "C=FILES"},
      {{{"HOME", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}}, "HOME"},
  };
  // This c is the table row and hides the TempDir c, which stays alive outside the loop so that
  // the path in good remains valid. Each row's environment is undone before the next one, so no
  // setting leaks into a later case.
  for (const auto& c : cases) {
    ScopedEnv env(Clean(c.env));
    auto made = Machine::FromEnvironment();
    ASSERT_FALSE(made) << c.names;
    const std::string& line = made.message();
    EXPECT_NE(line.find(c.names), std::string::npos) << line;
    // The message has to fit on a single line, whatever the fault.
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  }
}

TEST(DosEnvironment, DriveMapAndSettings) {
  TempDir c, d, e;
  // The lower-case c names drive C, the empty entries between and after semicolons are skipped,
  // and the later d= replaces the earlier D=, so D ends up at e and not at d.
  ScopedEnv env(Clean({{"ZIPNAV_DRIVES", "c=" + c.path().string() + ";D=" + d.path().string() +
                                             ";;d=" + e.path().string() + ";"},
                       {"ZIPNAV_PATH", "C:\\TOOLS;D:"},
                       {"ZIPNAV_COMSPEC", "C:\\SHELL.COM"},
                       {"ZIPNAV_DOSVER", "5.0"}}));
  InDirectory outside("/");
  auto made = Machine::FromEnvironment();
  ASSERT_TRUE(made) << made.message();
  const Machine& machine = *made;
  EXPECT_EQ(machine.config().drives, (std::map<char, fs::path>{{'C', c.path()}, {'D', e.path()}}));
  EXPECT_EQ(machine.GetEnv("PATH"), "C:\\TOOLS;D:");
  // Variable names are found whatever their case; one that is not set, as PROMPT below, reads as
  // an empty string.
  EXPECT_EQ(machine.GetEnv("comspec"), "C:\\SHELL.COM");
  EXPECT_EQ(machine.GetEnv("PROMPT"), "");
  // The major version is in the low byte and the minor in the high byte, so 5.0 gives 0x0005.
  EXPECT_EQ(machine.Version(), 0x0005);
  EXPECT_EQ(machine.CurrentDir(), "C:\\");  // "/" is outside every drive
}

TEST(DosEnvironment, RelativeDriveIsMadeAbsoluteForChildren) {
  TempDir top;
  fs::create_directories(top.path() / "drive_c");
  // Declared after top, so the working directory is restored before top is destroyed.
  InDirectory inside(top.path());
  ScopedEnv env(Clean({{"ZIPNAV_DRIVES", "C=drive_c/./"}}));
  auto made = Machine::FromEnvironment();
  ASSERT_TRUE(made) << made.message();
  const fs::path root = made->config().drives.at('C');
  EXPECT_TRUE(root.is_absolute());
  EXPECT_TRUE(fs::equivalent(root, top.path() / "drive_c"));
}

TEST(DosEnvironment, Defaults) {
  TempDir home;
  ScopedEnv env(Clean({{"HOME", home.path().string()}, {"XDG_DATA_HOME", std::nullopt}}));
  InDirectory outside(home.path());
  auto made = Machine::FromEnvironment();
  ASSERT_TRUE(made) << made.message();
  const Machine& machine = *made;
  const fs::path drive_c = home.path() / ".local/share/zipnav/drive_c";
  EXPECT_TRUE(fs::is_directory(drive_c));
  EXPECT_EQ(machine.config().drives, (std::map<char, fs::path>{{'C', drive_c}, {'Z', "/"}}));
  EXPECT_EQ(machine.GetEnv("PATH"), "C:\\DOS");
  EXPECT_EQ(machine.GetEnv("COMSPEC"), "C:\\COMMAND.COM");
  // 6.22 in the same byte order: minor 22 is 0x16, major 6 is 0x06.
  EXPECT_EQ(machine.Version(), 0x1606);
  EXPECT_EQ(machine.CurrentDrive(), 'Z');  // the home directory, seen through Z=/
  EXPECT_EQ(machine.FullPath("."), machine.DosPathOf(home.path()));

  TempDir xdg;
  // Laid over the outer environment, where this variable was removed; it goes first at the end of
  // the test, and then the outer one restores the value from before.
  ScopedEnv xdg_env(EnvValues{{"XDG_DATA_HOME", xdg.path().string()}});
  EXPECT_EQ(DefaultDriveC(), xdg.path() / "zipnav/drive_c");
}

TEST(DosEnvironment, StartDirectoryIsTheWorkingDirectoryThroughTheLongestPrefix) {
  TempDir c;
  fs::create_directories(c.path() / "bbs/Files/New Uploads");
  fs::create_directories(c.path() / "deep/DIRNAME1.EXT/DIRNAME2.EXT/DIRNAME3.EXT/DIRNAME4.EXT/DIRNAME5.EXT");
  ScopedEnv env(Clean({{"ZIPNAV_DRIVES", "C=" + c.path().string() + ";F=" + (c.path() / "bbs").string()}}));
  // F's root lies inside C's, so a directory under bbs matches both and the longer root, F, wins.
  // The last one would be \DEEP and five steps of 13 characters, 5 + 65 = 70, over the 64 DOS
  // allows, so the machine starts in the root instead.
  const std::pair<fs::path, const char*> cases[] = {
      {c.path(), "C:\\"},
      {c.path() / "bbs", "F:\\"},
      {c.path() / "bbs/Files/New Uploads", "F:\\FILES\\NEWUPL~1"},
      {c.path() / "deep/DIRNAME1.EXT/DIRNAME2.EXT/DIRNAME3.EXT/DIRNAME4.EXT/DIRNAME5.EXT", "C:\\"},  // too deep for DOS
  };
  for (const auto& [dir, expected] : cases) {
    InDirectory inside(dir);
    auto made = Machine::FromEnvironment();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->CurrentDir(), expected) << dir;
  }
}

}  // namespace
}  // namespace zipnav::dos::test
