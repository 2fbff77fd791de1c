// ARJ.EXE and ARC.EXE against archives Debian's arj and arc wrote (every method they
// write; ARC's methods 5 to 7 from a script that arc checks), against damaged and hostile
// copies, and against fresh archives when those programs are installed.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <type_traits>

#include "arclib/arc.h"
#include "arjlib/arj.h"

#include "tests/support/headless.h"
#include "tests/support/run_tool.h"

namespace zipnav::test {
namespace {

// An open archive has one owner: a copy would close its file twice.
static_assert(!std::is_copy_constructible_v<arj::ArjArchive> && !std::is_copy_assignable_v<arj::ArjArchive>);
static_assert(!std::is_copy_constructible_v<arc::ArcArchive> && !std::is_copy_assignable_v<arc::ArcArchive>);

const fs::path kFixtures = fs::path(ZIPNAV_FIXTURES_DIR);
const fs::path kSource = kFixtures / "arj_arc_source";
// ARC holds DOS local time: the fixtures were made in UTC.
const std::vector<std::string> kUtc = {"TZ=UTC"};

std::time_t MTime(const fs::path& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mtime;
}

constexpr std::time_t kSourceTime = 768208090;  // 1994-05-06 07:08:10 UTC
constexpr std::time_t kTextTime = 946684798;    // 1999-12-31 23:59:58 UTC

class ArjArcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_c_ = sandbox_.path() / "C";
    fs::create_directories(drive_c_ / "OUT");
    fs::create_directories(sandbox_.path() / "OUTSIDE");
    drives_ = "C=" + drive_c_.string();
  }
  void Put(const fs::path& fixture, const std::string& name) {
    fs::copy_file(fixture, drive_c_ / name, fs::copy_options::overwrite_existing);
  }
  ToolResult Run(const std::string& tool, const std::vector<std::string>& args,
                 const fs::path& cwd) {
    return RunTool(tool, args, cwd, drives_, kUtc);
  }
  void FreshOut() {
    fs::remove_all(drive_c_ / "OUT");
    fs::create_directory(drive_c_ / "OUT");
  }
  // Every source file (flat: without its folder) came out byte for byte, with its date.
  void ExpectSource(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      const fs::path out = drive_c_ / "OUT" / name;
      ASSERT_TRUE(fs::exists(out));
      const fs::path original = kSource / name;
      EXPECT_EQ(ReadHostFile(out), ReadHostFile(fs::exists(original) ? original : kSource / "SUB" / name));
      EXPECT_EQ(MTime(out), name == "TEXT.TXT" ? kTextTime : kSourceTime);
    }
  }
  void ExpectOutsideUntouched() {
    EXPECT_TRUE(fs::is_empty(sandbox_.path() / "OUTSIDE"));
    for (const fs::path& dir : {sandbox_.path(), drive_c_})
      for (const char* evil : {"EVIL1.TXT", "EVIL2.TXT", "EVIL3.TXT", "EVIL4.TXT"})
        EXPECT_FALSE(fs::exists(dir / evil)) << dir / evil;
  }

  TempDir sandbox_;
  fs::path drive_c_;
  std::string drives_;
};

const std::vector<std::string> kAllFiles = {"EMPTY.TXT", "PACKED.BIN", "RAND.BIN", "RUNS.BIN",
                                            "SKEW.BIN", "TEXT.TXT"};

TEST_F(ArjArcTest, ArjExtractsEveryMethodWithPathsAndDates) {
  for (const char* fixture : {"M0.ARJ", "M1.ARJ", "M2.ARJ", "M3.ARJ", "M4.ARJ", "DOSHOST.ARJ"}) {
    SCOPED_TRACE(fixture);
    FreshOut();
    Put(kFixtures / "arj" / fixture, "ARCHIVE.ARJ");
    ToolResult test = Run("arj", {"t", "C:\\ARCHIVE.ARJ"}, drive_c_);
    EXPECT_EQ(test.exit_code, 0) << test.output;
    EXPECT_NE(test.output.find("7 files tested, all OK"), std::string::npos) << test.output;
    ToolResult result = Run("arj", {"x", "C:\\ARCHIVE.ARJ", "C:\\OUT\\"}, drive_c_);
    ASSERT_EQ(result.exit_code, 0) << result.output;
    ExpectSource(kAllFiles);
    ExpectSource({"SUB/NOTE.TXT"});
  }
}

TEST_F(ArjArcTest, ArjEFlattensAndFindsTheArchiveWithoutItsExtension) {
  Put(kFixtures / "arj" / "M1.ARJ", "ARCHIVE.ARJ");
  ToolResult result = Run("arj", {"e", "ARCHIVE"}, drive_c_);
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_TRUE(fs::exists(drive_c_ / "NOTE.TXT"));
  EXPECT_FALSE(fs::exists(drive_c_ / "SUB"));
}

TEST_F(ArjArcTest, ArcExtractsEveryMethodWithDates) {
  struct Case {
    const char* fixture;
    std::vector<std::string> files;
    std::vector<std::string> methods;  // as `v` shows them
  };
  const Case cases[] = {
      {"NORMAL.ARC", kAllFiles, {"Stored", "Packed", "Squeezed", "Crunched"}},
      {"SQUASHED.ARC", {"TEXT.TXT", "RUNS.BIN", "SKEW.BIN"}, {"Squashed"}},
      {"STORED.ARC", {"TEXT.TXT", "EMPTY.TXT"}, {"Stored"}},
      {"OLD.ARC", kAllFiles, {"Crunched"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    FreshOut();
    Put(kFixtures / "arc" / c.fixture, "ARCHIVE.ARC");
    ToolResult listing = Run("arc", {"v", "C:\\ARCHIVE.ARC"}, drive_c_);
    EXPECT_EQ(listing.exit_code, 0) << listing.output;
    for (const std::string& method : c.methods)
      EXPECT_NE(listing.output.find(method), std::string::npos) << method << listing.output;
    ToolResult result = Run("arc", {"x", "C:\\ARCHIVE.ARC"}, drive_c_ / "OUT");
    ASSERT_EQ(result.exit_code, 0) << result.output;
    ExpectSource(c.files);
  }
}

TEST_F(ArjArcTest, DamageIsAnErrorThatNamesTheMemberAndLeavesNoBrokenFile) {
  struct Case {
    const char* tool;
    const char* fixture;
    int exit_code;
    const char* says;
  };
  const Case cases[] = {
      {"arj", "BADDATA.ARJ", 3, "TEXT.TXT                 error: CRC error"},
      {"arj", "BADHEAD.ARJ", 3, "error: header CRC error"},
      {"arj", "CUT.ARJ", 3, "TEXT.TXT                 error: data damaged or cut short"},
      {"arc", "BADDATA.ARC", 1, "TEXT.TXT                 error: data damaged or cut short"},
      {"arc", "BADHEAD.ARC", 1, "error: damaged header"},
      {"arc", "CUT.ARC", 1, "TEXT.TXT                 error: data damaged or cut short"},
      // Memory never follows a header's claim: a 4 GiB member of a few kilobytes is damage.
      {"arj", "HUGE.ARJ", 3, "TEXT.TXT                 error: data damaged or cut short"},
      {"arc", "HUGE.ARC", 1, "TEXT.TXT                 error: data damaged or cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    FreshOut();
    const std::string name = std::string("ARCHIVE.") + (c.tool == std::string("arj") ? "ARJ" : "ARC");
    Put(kFixtures / c.tool / c.fixture, name);
    ToolResult test = Run(c.tool, {"t", "C:\\" + name}, drive_c_);
    EXPECT_EQ(test.exit_code, c.exit_code) << test.output;
    EXPECT_NE(test.output.find(c.says), std::string::npos) << test.output;
    ToolResult extract = Run(c.tool, {"e", "C:\\" + name}, drive_c_ / "OUT");
    EXPECT_EQ(extract.exit_code, c.exit_code) << extract.output;
    EXPECT_FALSE(fs::exists(drive_c_ / "OUT" / "TEXT.TXT"));
  }
}

TEST_F(ArjArcTest, RefusedMembersAreNamedAndTheRestExtracted) {
  struct Case {
    const char* tool;
    const char* fixture;
    int exit_code;
    std::vector<std::string> says;
    std::vector<std::string> extracted;
  };
  const Case cases[] = {
      {"arj", "GARBLED.ARJ", 1,
       {"TEXT.TXT                 not extracted: garbled", "SKEW.BIN                 not extracted: garbled"},
       {}},
      {"arj", "UNKNOWN.ARJ", 1, {"not extracted: unknown method 7"}, {"TEXT.TXT", "RAND.BIN"}},
      {"arc", "UNKNOWN.ARC", 1, {"CRUSHED.BIN              not extracted: unknown method 10"},
       {"FIRST.TXT", "LAST.TXT"}},
      {"arj", "VOLUMES.ARJ", 2, {"multi-volume archive"}, {}},
      {"arj", "LASTVOL.ARJ", 3, {"multi-volume archives are not supported"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    FreshOut();
    const std::string name = std::string("ARCHIVE.") + (c.tool == std::string("arj") ? "ARJ" : "ARC");
    Put(kFixtures / c.tool / c.fixture, name);
    ToolResult result = Run(c.tool, {"e", "C:\\" + name}, drive_c_ / "OUT");
    EXPECT_EQ(result.exit_code, c.exit_code) << result.output;
    for (const std::string& text : c.says)
      EXPECT_NE(result.output.find(text), std::string::npos) << text << "\n" << result.output;
    std::vector<std::string> tree = TreeOf(drive_c_ / "OUT");
    for (const std::string& file : c.extracted) {
      EXPECT_NE(std::find(tree.begin(), tree.end(), file), tree.end()) << file;
    }
    if (c.extracted.empty()) {
      EXPECT_TRUE(tree.empty());
    }
    ToolResult test = Run(c.tool, {"t", "C:\\" + name}, drive_c_);
    EXPECT_NE(test.exit_code, 0) << test.output;
  }
}

TEST_F(ArjArcTest, HostileNamesStayInsideTheTarget) {
  for (const char* tool : {"arj", "arc"}) {
    SCOPED_TRACE(tool);
    FreshOut();
    const std::string name = std::string("HOSTILE.") + (tool == std::string("arj") ? "ARJ" : "ARC");
    Put(kFixtures / tool / name, name);
    ToolResult result = Run(tool, {"x", "C:\\" + name}, drive_c_ / "OUT");
    EXPECT_NE(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("Refused  ..\\EVIL1.TXT"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("Refused  \\EVIL2.TXT"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("Refused  C:EVIL3.TXT"), std::string::npos) << result.output;
    // Control bytes never reach the terminal or a host name: they show as CP437 glyphs.
    EXPECT_EQ(result.output.find('\x07'), std::string::npos);
    EXPECT_EQ(result.output.find('\x1b'), std::string::npos);
    std::vector<std::string> tree = TreeOf(drive_c_ / "OUT");
    EXPECT_EQ(tree.size(), 2u);
    EXPECT_NE(std::find(tree.begin(), tree.end(), "GOOD.TXT"), tree.end());
    for (const std::string& entry : tree) {
      EXPECT_EQ(entry.find_first_of("\x07\x1b"), std::string::npos) << entry;
    }
    ExpectOutsideUntouched();
  }
}

TEST_F(ArjArcTest, NoLinkInTheTargetIsFollowedAndNoFileOverwritten) {
  Put(kFixtures / "arj" / "M1.ARJ", "ARCHIVE.ARJ");
  fs::create_directory_symlink(sandbox_.path() / "OUTSIDE", drive_c_ / "OUT" / "SUB");
  std::ofstream(drive_c_ / "OUT" / "TEXT.TXT") << "mine";
  ToolResult result = Run("arj", {"x", "C:\\ARCHIVE.ARJ", "C:\\OUT"}, drive_c_);
  EXPECT_NE(result.exit_code, 0) << result.output;
  EXPECT_NE(result.output.find("SUB\\NOTE.TXT"), std::string::npos) << result.output;
  EXPECT_EQ(ReadHostFile(drive_c_ / "OUT" / "TEXT.TXT"), "mine");
  EXPECT_TRUE(fs::exists(drive_c_ / "OUT" / "RAND.BIN"));
  ExpectOutsideUntouched();
}

TEST_F(ArjArcTest, BadCommandLinesGetTheUsageAndTheirExitCodes) {
  Put(kFixtures / "arj" / "M1.ARJ", "ARCHIVE.ARJ");
  Put(kFixtures / "arc" / "NORMAL.ARC", "ARCHIVE.ARC");
  EXPECT_EQ(Run("arj", {"q", "C:\\ARCHIVE.ARJ"}, drive_c_).exit_code, 7);
  EXPECT_EQ(Run("arj", {"x", "-z", "C:\\ARCHIVE.ARJ"}, drive_c_).exit_code, 7);
  EXPECT_EQ(Run("arj", {"x", "-y", "C:\\ARCHIVE.ARJ", "C:\\NOWHERE\\"}, drive_c_).exit_code, 7);
  EXPECT_EQ(Run("arj", {"t", "C:\\MISSING.ARJ"}, drive_c_).exit_code, 6);
  EXPECT_EQ(Run("arj", {"t", "C:\\ARCHIVE.ARC"}, drive_c_).exit_code, 2);
  EXPECT_EQ(Run("arc", {"t", "C:\\ARCHIVE.ARJ"}, drive_c_).exit_code, 1);
  EXPECT_EQ(Run("arc", {"q", "C:\\ARCHIVE.ARC"}, drive_c_).exit_code, 1);
  ToolResult listing = Run("arj", {"l", "C:\\ARCHIVE.ARJ"}, drive_c_);
  EXPECT_EQ(listing.exit_code, 0);
  EXPECT_NE(listing.output.find("SUB\\NOTE.TXT"), std::string::npos) << listing.output;
  EXPECT_NE(listing.output.find("7 files"), std::string::npos) << listing.output;
}

// Fresh archives of larger, varied data from the independent programs, when installed.
bool OnPath(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

TEST_F(ArjArcTest, FreshArchivesFromArjAndArcReadBack) {
  if (!OnPath("arj") || !OnPath("arc")) GTEST_SKIP() << "Debian's arj and arc are not installed";
  const fs::path in = sandbox_.path() / "IN";
  fs::create_directories(in);
  std::mt19937 random(7);
  std::string text, mixed;
  for (int i = 0; i < 40000; ++i) text += "record " + std::to_string(random() % 5000) + " of the area\r\n";
  for (int i = 0; i < 300000; ++i)
    mixed += static_cast<char>(i % 7 == 0 ? random() % 256 : (i / 1000) % 3 == 0 ? 0x90 : 'a' + random() % 4);
  std::ofstream(in / "BIG.TXT", std::ios::binary) << text;
  std::ofstream(in / "MIXED.BIN", std::ios::binary) << mixed;
  auto sh = [&](const std::string& line) {
    ASSERT_EQ(std::system(("cd '" + in.string() + "' && " + line + " >/dev/null 2>&1").c_str()), 0)
        << line;
  };
  std::vector<std::pair<std::string, std::string>> made;
  for (int m = 0; m <= 4; ++m) {
    const std::string name = "F" + std::to_string(m) + ".ARJ";
    sh("arj a -m" + std::to_string(m) + " -y '" + (drive_c_ / name).string() + "' BIG.TXT MIXED.BIN");
    made.push_back({"arj", name});
  }
  sh("arc a '" + (drive_c_ / "F.ARC").string() + "' BIG.TXT MIXED.BIN");
  sh("arc aq '" + (drive_c_ / "FQ.ARC").string() + "' BIG.TXT MIXED.BIN");
  made.push_back({"arc", "F.ARC"});
  made.push_back({"arc", "FQ.ARC"});
  for (const auto& [tool, name] : made) {
    SCOPED_TRACE(name);
    FreshOut();
    ToolResult result = Run(tool, {"e", "C:\\" + name}, drive_c_ / "OUT");
    ASSERT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(ReadHostFile(drive_c_ / "OUT" / "BIG.TXT"), text);
    EXPECT_EQ(ReadHostFile(drive_c_ / "OUT" / "MIXED.BIN"), mixed);
  }
}

}  // namespace
}  // namespace zipnav::test
