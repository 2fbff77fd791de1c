// LHA against real archives: level-1 headers from DOS archivers (-lh0- and -lh5-), levels 0-2 with
// -lh0-/-lh5-/-lh6-/-lh7-, and by hand for damaged and hostile ones.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/support/headless.h"
#include "tests/support/run_tool.h"
#include "tests/support/shell.h"

namespace zipnav::test {
namespace {

// Besides the archives, this directory holds "source", the unpacked originals that extracted files
// are compared with.
const fs::path kMade = fs::path(ZIPNAV_FIXTURES_DIR) / "lzh_made";
const fs::path kDos = fs::path(ZIPNAV_FIXTURES_DIR) / "lzh";

// Levels 0 and 1 hold DOS local time: the fixtures were made in UTC.
const std::vector<std::string> kUtc = {"TZ=UTC"};

// If stat fails, st stays zeroed and the result is 0, the epoch, which matches none of the dates
// expected below.
std::time_t MTime(const fs::path& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mtime;
}

// tm counts years from 1900 and months from 0, so 1995 and 6 are stored as 95 and 5. timegm reads
// the fields as UTC, whatever zone the test process itself runs in.
std::time_t Utc(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d;
  tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = s;
  return timegm(&tm);
}

// Drive C is a subdirectory of the sandbox, not the sandbox itself, so that a file written above
// the drive's root still lands where a test can find it.
class LhaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_c_ = sandbox_.path() / "C";
    fs::create_directories(drive_c_ / "OUT");
    drives_ = "C=" + drive_c_.string();
  }
  // Copies a fixture into drive C under an 8.3 name.
  void Put(const fs::path& fixture, const std::string& name) {
    // copy_file without options throws when the target exists, so a test that reuses a name must
    // remove the old copy first.
    fs::copy_file(fixture, drive_c_ / name);
  }
  // Runs with the root of drive C as the current directory, so "ARC.LZH" and "OUT" resolve there.
  // Tests that need another current directory call RunTool themselves.
  ToolResult Lha(const std::vector<std::string>& args) {
    return RunTool("lha", args, drive_c_, drives_, kUtc);
  }

  TempDir sandbox_;  // drive C and, beside it, what must stay untouched
  fs::path drive_c_;
  std::string drives_;
};

TEST_F(LhaTest, ExtractsEveryLevelAndMethodWithPathsAndDates) {
  const fs::path source = kMade / "source";
  for (const char* fixture : {"lh5_level0.lzh", "lh5_level1.lzh", "lh5_level2.lzh",
                              "lh0_level1.lzh", "lh6_level1.lzh", "lh7_level2.lzh"}) {
    SCOPED_TRACE(fixture);
    // Every fixture unpacks to the same names, so files left from the previous round could hide a
    // failed extraction.
    fs::remove_all(drive_c_ / "OUT");
    fs::create_directory(drive_c_ / "OUT");
    fs::remove(drive_c_ / "ARC.LZH");
    Put(kMade / fixture, "ARC.LZH");
    ToolResult result = Lha({"x", "C:\\ARC.LZH", "C:\\OUT\\"});
    ASSERT_EQ(result.exit_code, 0) << result.output;
    const fs::path out = drive_c_ / "OUT";
    // The whole tree is compared, so an extra file fails as well as a missing one. Names come out
    // in lower case, though the source files are in upper case.
    EXPECT_EQ(TreeOf(out), (std::vector<std::string>{"data.bin", "readme.txt", "sub", "sub/note.txt"}));
    EXPECT_EQ(ReadHostFile(out / "readme.txt"), ReadHostFile(source / "README.TXT"));
    EXPECT_EQ(ReadHostFile(out / "data.bin"), ReadHostFile(source / "DATA.BIN"));
    EXPECT_EQ(ReadHostFile(out / "sub/note.txt"), ReadHostFile(source / "SUB/NOTE.TXT"));
    // The seconds in these dates are all even, because DOS time counts in steps of two seconds and
    // an odd value would not survive levels 0 and 1.
    EXPECT_EQ(MTime(out / "readme.txt"), Utc(1995, 6, 15, 12, 34, 56));
    EXPECT_EQ(MTime(out / "data.bin"), Utc(2001, 2, 3, 4, 5, 6));
    EXPECT_EQ(MTime(out / "sub/note.txt"), Utc(1999, 12, 31, 23, 59, 58));
  }
}

TEST_F(LhaTest, ExtractsDosArchivesIntoTheCurrentDirectory) {
  Put(kDos / "lha213_subdir.lzh", "SUBDIR.LZH");
  Put(kDos / "lha255e_lh5.lzh", "GPL.LZH");
  // No target is given here, so the members must land in the current directory, OUT, and not
  // beside the archive in the root.
  ToolResult subdir = RunTool("lha", {"x", "C:\\SUBDIR.LZH"}, drive_c_ / "OUT", drives_);
  EXPECT_EQ(subdir.exit_code, 0) << subdir.output;
  EXPECT_EQ(ReadHostFile(drive_c_ / "OUT/subdir/subdir2/hello.txt").size(), 12u);
  ToolResult gpl = RunTool("lha", {"x", "C:\\GPL"}, drive_c_ / "OUT", drives_);  // .LZH added
  EXPECT_EQ(gpl.exit_code, 0) << gpl.output;
  EXPECT_EQ(fs::file_size(drive_c_ / "OUT/gpl-2"), 18092u);
}

TEST_F(LhaTest, FlatExtractionDropsDirectories) {
  Put(kMade / "lh5_level2.lzh", "ARC.LZH");
  ToolResult result = Lha({"e", "ARC.LZH", "OUT"});
  EXPECT_EQ(result.exit_code, 0) << result.output;
  // sub/note.txt arrives as note.txt, and no empty "sub" is left behind. The target "OUT" also
  // works without a closing backslash.
  EXPECT_EQ(TreeOf(drive_c_ / "OUT"), (std::vector<std::string>{"data.bin", "note.txt", "readme.txt"}));
}

TEST_F(LhaTest, ListsAndTestsEveryFixture) {
  int n = 0;
  for (const fs::path& fixture :
       {kMade / "lh5_level0.lzh", kMade / "lh6_level1.lzh", kMade / "lh7_level2.lzh",
        kDos / "lha213_lh0.lzh", kDos / "lha213_lh5.lzh", kDos / "lha213_lh5_long.lzh",
        kDos / "lha255e_lh5.lzh"}) {
    SCOPED_TRACE(fixture.filename().string());
    // A new name for each round, A1.LZH to A7.LZH, avoids a clash in Put. A1.LZH, the level 0
    // archive, is listed again after the loop.
    std::string name = "A" + std::to_string(++n) + ".LZH";
    Put(fixture, name);
    ToolResult test = Lha({"t", name});
    EXPECT_EQ(test.exit_code, 0) << test.output;
    // Catches a member reported as bad while the exit code still says success.
    EXPECT_EQ(test.output.find("error"), std::string::npos) << test.output;
    ToolResult list = Lha({"l", name});
    EXPECT_EQ(list.exit_code, 0) << list.output;
  }
  ToolResult list = Lha({"l", "A1.LZH"});
  // Paths are listed with a backslash and years with two digits. The time is the one stored for
  // readme.txt, 1995-06-15 12:34:56, and reads so only because Lha() sets the zone to UTC.
  for (const char* expected : {"readme.txt", "2990", "data.bin", "25836", "sub\\note.txt",
                               "95-06-15 12:34:56", "-lh5-", "D6C1", "3 files"})
    EXPECT_NE(list.output.find(expected), std::string::npos) << expected << "\n" << list.output;
}

TEST_F(LhaTest, ReportsDamageAndLeavesNoDamagedFile) {
  Put(kMade / "damaged_data.lzh", "DAMAGED.LZH");
  Put(kMade / "cut_in_header.lzh", "CUT.LZH");
  ToolResult damaged = Lha({"t", "DAMAGED.LZH"});
  EXPECT_NE(damaged.exit_code, 0);
  // The blanks are the padding of the name column, so this ties the error to data.bin and to no
  // other member.
  EXPECT_NE(damaged.output.find("data.bin                 CRC error"), std::string::npos)
      << damaged.output;
  ToolResult cut = Lha({"t", "CUT.LZH"});
  EXPECT_NE(cut.exit_code, 0);
  EXPECT_NE(cut.output.find("error"), std::string::npos) << cut.output;

  ToolResult extract = Lha({"x", "DAMAGED.LZH", "OUT\\"});
  EXPECT_NE(extract.exit_code, 0);
  // Only the damaged data.bin is missing: one bad member does not stop the others from being
  // extracted, though the exit code still reports failure.
  EXPECT_EQ(TreeOf(drive_c_ / "OUT"), (std::vector<std::string>{"readme.txt", "sub", "sub/note.txt"}));
}

TEST_F(LhaTest, HostileNamesWriteNothingOutsideTheTarget) {
  Put(kMade / "hostile_dotdot.lzh", "DOTDOT.LZH");
  Put(kMade / "hostile_absolute.lzh", "ABS.LZH");
  Put(kMade / "hostile_link.lzh", "LINK.LZH");
  // Both directories must exist before the snapshot, or they would show up as new entries
  // themselves.
  fs::create_directory(drive_c_ / "OUT" / "X");
  fs::create_directory(drive_c_ / "OUT" / "E");
  const std::vector<std::string> before = TreeOf(sandbox_.path());
  for (const char* archive : {"DOTDOT.LZH", "ABS.LZH", "LINK.LZH"}) {
    // Extraction with and without paths is tried from separate directories, so each mode's result
    // can be checked alone. What the runs report is left to the end of the test.
    RunTool("lha", {"x", std::string("C:\\") + archive}, drive_c_ / "OUT" / "X", drives_);
    RunTool("lha", {"e", std::string("C:\\") + archive}, drive_c_ / "OUT" / "E", drives_);
  }
  for (const std::string& entry : TreeOf(sandbox_.path())) {
    // Anything below X or E may be new. Every other entry in the sandbox, including those beside
    // drive C, must have been there before the runs.
    if (!entry.starts_with("C/OUT/X/") && !entry.starts_with("C/OUT/E/")) {
      EXPECT_NE(std::find(before.begin(), before.end(), entry), before.end()) << entry;
    }
  }
  // The host's own root lies outside the sandbox and its tree, so it is checked by name. Both
  // cases are tried because extraction may lower the case of a name.
  for (const char* outside : {"/ZNEVIL1.TXT", "/ZNEVIL2.TXT", "/ZNEVIL3.TXT", "/znevil1.txt",
                              "/znevil2.txt", "/znevil3.txt"})
    EXPECT_FALSE(fs::exists(outside)) << outside;
  EXPECT_FALSE(fs::is_symlink(drive_c_ / "OUT/X/LINK"));
  // Refusing the bad members must not cost the good one, in either mode.
  EXPECT_EQ(ReadHostFile(drive_c_ / "OUT/X/good.txt"), "A good member.\r\n");
  EXPECT_EQ(ReadHostFile(drive_c_ / "OUT/E/good.txt"), "A good member.\r\n");

  // Run again for its messages: one archive yields both reasons for refusal, an absolute name and
  // a drive or device in the name.
  ToolResult refused = Lha({"x", "ABS.LZH", "OUT\\"});
  EXPECT_NE(refused.exit_code, 0);
  EXPECT_NE(refused.output.find("absolute name"), std::string::npos) << refused.output;
  EXPECT_NE(refused.output.find("drive or device"), std::string::npos) << refused.output;
}

// Shapes other archivers write: MacLHA's MacBinary data (its CRC covers the MacBinary form,
// the data fork extracts), a program before the archive with method names in its code.
TEST_F(LhaTest, MacLhaAndSelfExtractingShapesTestCleanAndExtract) {
  // The number of files doubles as the count the test command must report, so a row has to list
  // every file of its archive.
  struct Case {
    const char* fixture;
    std::vector<std::pair<std::string, std::string>> files;  // path below OUT, contents
  };
  const std::string good = "A good member.\r\n";
  const Case cases[] = {
      {"maclha_level1.lzh", {{"subdir/subdir2/hello.txt", "Hello from a Mac.\r"}}},
      {"maclha_level2.lzh", {{"subdir/subdir2/hello.txt", "Hello from a Mac.\r"}}},
      {"sfx_dos.exe", {{"gpl-2", good}, {"docs/readme", good}}},
      {"sfx_dos.com", {{"gpl-2", good}, {"docs/readme", good}}},
      {"level0_dirs.lzh",
       {{"subdir/note.txt", good}, {"subdir/ff.txt", good}, {"subdir/deeper/last.txt", good}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    fs::remove_all(drive_c_ / "OUT");
    fs::create_directory(drive_c_ / "OUT");
    fs::remove(drive_c_ / "A.LZH");
    // The programs are also stored as A.LZH, so the archive inside them has to be found by content
    // and not by the extension.
    Put(kMade / c.fixture, "A.LZH");
    ToolResult tested = Lha({"t", "A.LZH"});
    EXPECT_EQ(tested.exit_code, 0) << tested.output;
    // The wording does not change for a single file: the MacLHA rows expect "1 files tested, all
    // OK".
    EXPECT_NE(tested.output.find(std::to_string(c.files.size()) + " files tested, all OK"),
              std::string::npos) << tested.output;
    ToolResult extracted = Lha({"x", "A.LZH", "OUT\\"});
    EXPECT_EQ(extracted.exit_code, 0) << extracted.output;
    for (const auto& [path, contents] : c.files) EXPECT_EQ(ReadHostFile(drive_c_ / "OUT" / path), contents) << path;
  }
}

TEST_F(LhaTest, AFileWithoutAnyHeaderIsNotAnEmptyArchive) {
  // The method name sits 5000 bytes in with no valid header around it, so a search for the name
  // alone would be misled. Finding no members must be an error, not a test passed with nothing in
  // it.
  std::ofstream(drive_c_ / "A.LZH") << std::string(5000, 'x') << "-lh5- but no header";
  ToolResult tested = Lha({"t", "A.LZH"});
  EXPECT_NE(tested.exit_code, 0) << tested.output;
  EXPECT_NE(tested.output.find("not an LHA archive"), std::string::npos) << tested.output;
}

// The search for the first header after a program never passes over a damaged first header
// of a plain archive: the archive is reported damaged, not read from its second member.
TEST_F(LhaTest, ADamagedFirstHeaderIsNotPassedOver) {
  std::string archive = ReadHostFile(kMade / "lh5_level1.lzh");
  // XOR with a nonzero value changes the byte whatever it held, so the checksum is certain to be
  // wrong while the rest of the archive stays intact.
  archive[1] = static_cast<char>(archive[1] ^ 0x5A);  // the header checksum
  std::ofstream(drive_c_ / "A.LZH", std::ios::binary) << archive;
  ToolResult tested = Lha({"t", "A.LZH"});
  EXPECT_NE(tested.exit_code, 0) << tested.output;
  // The message differs from "not an LHA archive": the file is still recognised, and its first
  // header is what gets blamed.
  EXPECT_NE(tested.output.find("damaged header"), std::string::npos) << tested.output;
}

// Control sequences in names reach neither the listing nor the disk; a ":" past the drive
// position is kept; an entry already there under another case is the one written to.
TEST_F(LhaTest, NamesKeepNoControlsAndMakeNoCaseTwin) {
  Put(kMade / "unix_names.lzh", "U.LZH");
  for (const char* command : {"l", "t", "x"}) {
    ToolResult ran = Lha({command, "U.LZH", "OUT\\"});
    EXPECT_EQ(ran.exit_code, 0) << ran.output;
    EXPECT_EQ(ran.output.find('\x1b'), std::string::npos) << command;
    EXPECT_EQ(ran.output.find('\x07'), std::string::npos) << command;
  }
  EXPECT_EQ(ReadHostFile(drive_c_ / "OUT/man/Locale::gettext.3pm.gz"), "A good member.\r\n");
  EXPECT_TRUE(fs::exists(drive_c_ / "OUT" / "\u2190]0;PWNED\u2022\u2190[2J\u2190[6n.txt"));

  std::ofstream(drive_c_ / "OUT" / "GPL-2") << "mine";
  fs::create_directory(drive_c_ / "OUT" / "DOCS");
  Put(kMade / "sfx_dos.exe", "S.LZH");
  // The file already there is kept: quietly by default, as a failure when -n asks.
  ToolResult twin = Lha({"x", "-n", "S.LZH", "OUT\\"});
  EXPECT_NE(twin.exit_code, 0) << twin.output;
  ToolResult kept = Lha({"x", "S.LZH", "OUT\\"});
  EXPECT_EQ(kept.exit_code, 0) << kept.output;
  EXPECT_NE(kept.output.find("Exists, not overwritten"), std::string::npos) << kept.output;
  EXPECT_EQ(ReadHostFile(drive_c_ / "OUT/GPL-2"), "mine");
  EXPECT_FALSE(fs::exists(drive_c_ / "OUT/gpl-2"));
  EXPECT_EQ(ReadHostFile(drive_c_ / "OUT/DOCS/readme"), "A good member.\r\n");
  EXPECT_FALSE(fs::exists(drive_c_ / "OUT/docs"));
}

TEST_F(LhaTest, NeverWritesThroughALinkOrOverAFile) {
  fs::create_directory(sandbox_.path() / "outside");
  // The link stands in the target before extraction starts, so the archive need not create it for
  // a member's path to lead through it.
  fs::create_directory_symlink(sandbox_.path() / "outside", drive_c_ / "OUT" / "link");
  std::ofstream(drive_c_ / "OUT" / "good.txt") << "mine";
  Put(kMade / "hostile_link.lzh", "LINK.LZH");
  ToolResult result = Lha({"x", "LINK.LZH", "OUT\\"});
  EXPECT_NE(result.exit_code, 0);
  // An empty directory shows that no member followed the link, whatever its name.
  EXPECT_TRUE(fs::is_empty(sandbox_.path() / "outside"));
  EXPECT_EQ(ReadHostFile(drive_c_ / "OUT/good.txt"), "mine");
}

TEST_F(LhaTest, StoredModesLoseSetuidAndStickyBits) {
  Put(kMade / "unix_modes.lzh", "MODES.LZH");
  ToolResult result = Lha({"x", "MODES.LZH", "OUT\\"});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  struct stat st {};
  // ASSERT, because a failed stat would leave st zeroed and the mode check below would then pass
  // without a file.
  ASSERT_EQ(stat((drive_c_ / "OUT/SETUID.SH").c_str(), &st), 0);
  // Octal 07000 covers the setuid, setgid and sticky bits. The ordinary permission bits are not
  // checked.
  EXPECT_EQ(st.st_mode & 07000, 0u);
}

TEST_F(LhaTest, RefusesBadArgumentsWithUsage) {
  EXPECT_EQ(Lha({"-h"}).exit_code, 0);
  // In order: no arguments at all, a command without an archive, an unknown command letter, and an
  // archive that does not exist.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"x"}, {"q", "A.LZH"}, {"x", "NOSUCH.LZH"}}) {
    EXPECT_NE(Lha(args).exit_code, 0);
  }
  // The archive has to be a good one, so that the missing target directory is the only thing left
  // to refuse. "x" does not create the directory it is given.
  Put(kMade / "lh5_level1.lzh", "ARC.LZH");
  ToolResult no_target = Lha({"x", "ARC.LZH", "C:\\NODIR\\"});
  EXPECT_NE(no_target.exit_code, 0);
  EXPECT_NE(no_target.output.find("Target directory not found"), std::string::npos);
}

// Headers whose own bytes say more than the reader gives: a ".." part it drops, a leading
// "\" that is no root, an OS/2 directory stored as an empty member, LHARK's own -lh7-.
TEST_F(LhaTest, ReadsWhatTheHeaderBytesSay) {
  const TempDir scripts;
  const fs::path made = scripts.path() / "made.py";
  std::ofstream(made) << "import struct, sys\nsys.path.insert(0, '" << ZIPNAV_SOURCE_DIR
                      << "/tests/support')\nfrom lzh import level0, level1, level2\n" << R"(
def write(name, members):
    open(sys.argv[1] + '/' + name, 'wb').write(b''.join(members) + b'\0')
write('UP0.LZH', [level0(b'..\\EVIL.TXT', b'evil')])
write('UP1.LZH', [level1(b'../EVIL.TXT', b'evil', os_id=b'U')])
write('UP2.LZH', [level2(b'evil', b'M', [b'\x01EVIL.TXT', b'\x02SUB\xff..\xff'], 0)])
write('ROOT.LZH', [level1(b'\\ROOT.TXT', b'root', os_id=b'm'), level1(b'\\MELT.TXT', b'melt', os_id=b'w')])
attr = b'\x40' + struct.pack('<H', 0x10)
write('OS2DIR.LZH', [level2(b'', b'2', [b'\x01SUB', attr], 0),
                     level2(b'in', b'2', [b'\x01IN.TXT', b'\x02SUB\xff'], 0)])
write('LHARK.LZH', [level1(b'PACKED.TXT', b'not lhasa -lh7-', os_id=b' ', method=b'-lh7-')])
)";
  ASSERT_EQ(RunShell("python3 " + ShellQuote(made.string()) + " " + ShellQuote(drive_c_.string())).status, 0);
  struct Case {
    const char* archive;
    const char* tested;                 // a line of "lha t"
    std::vector<std::string> extracted;  // what "lha x" leaves in OUT
    bool extract_fails;
  } cases[] = {
      {"UP0.LZH", " Testing  ..\\EVIL.TXT", {}, true},
      {"UP1.LZH", " Testing  ..\\EVIL.TXT", {}, true},
      {"UP2.LZH", " Testing  SUB\\..\\EVIL.TXT", {}, true},
      {"ROOT.LZH", " Testing  MELT.TXT", {"MELT.TXT", "ROOT.TXT"}, false},
      {"OS2DIR.LZH", " 1 files tested, all OK", {"sub", "sub/in.txt"}, false},
      {"LHARK.LZH", "PACKED.TXT               not checked: unknown method -lh7-", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    fs::remove_all(drive_c_ / "OUT");
    fs::create_directories(drive_c_ / "OUT");
    const ToolResult tested = Lha({"t", c.archive});
    EXPECT_TRUE(Contains(tested.output, c.tested)) << tested.output;
    EXPECT_FALSE(Contains(tested.output, "error")) << tested.output;
    const ToolResult extracted = Lha({"x", c.archive, "OUT\\"});
    EXPECT_EQ(extracted.exit_code != 0, c.extract_fails) << extracted.output;
    EXPECT_EQ(TreeOf(drive_c_ / "OUT"), c.extracted) << extracted.output;
    EXPECT_EQ(TreeOf(drive_c_).size(), 6 + TreeOf(drive_c_ / "OUT").size() + 1) << "nothing beside OUT";
    EXPECT_EQ(TreeOf(sandbox_.path()).size(), TreeOf(drive_c_).size() + 1) << "nothing beside drive C";
  }
}

}  // namespace
}  // namespace zipnav::test
