// zipnav-process over a small mixed upload area, run as a user runs it from a shell; what it
// wrote is checked with Info-ZIP.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "tests/support/headless.h"
#include "tests/support/shell.h"
#include "tests/support/small_disk.h"
#include "platform/dos/host_file.h"

namespace zipnav {
namespace {

namespace fs = std::filesystem;
using test::RunShell;
using test::ShellQuote;

const std::string kProcess = std::string(ZIPNAV_BIN_DIR) + "/zipnav-process";

// A description with CP437 art and an escape byte that must never reach a terminal raw.
const std::string kDiz = "Cool Demo v1.0\r\n\xDB\xDB by the Group \x1B[2J\r\n";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// The members of an archive as 7-Zip lists them: upper-case name and size.
std::set<std::string> SevenZipMembers(const fs::path& archive) {
  std::set<std::string> members;
  std::string name;
  bool past_archive = false;
  for (const std::string& line : Lines(RunShell("7z l -slt " + ShellQuote(archive.string())).out)) {
    if (line.starts_with("----------")) past_archive = true;
    if (!past_archive) continue;
    if (line.starts_with("Path = ")) {
      name = line.substr(7);
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else if (line.starts_with("Size = ")) {
      members.insert(name + " " + line.substr(7));
    }
  }
  return members;
}

class Process : public ::testing::Test {
 protected:
  void SetUp() override {
    // The user's drive C: the ID file and the ad files.
    dir_.Write("userc/DOS/ZIPNAV.SYS", " Checked by the Sysop\r\n");
    dir_.Write("userc/DOS/ZIPNAV.GRP", "");
    dir_.Write("userc/VEXOR.NFO", "Visit our board\r\n");
    dir_.Write("userc/VEXOR.COM", "Uploaded to our board\r\n");
    setenv("ZIPNAV_DRIVES", ("C=" + (dir_.path() / "userc").string()).c_str(), 1);
    setenv("TMPDIR", dir_.path().c_str(), 1);

    fs::create_directories(area());
    const fs::path src = dir_.path() / "src";
    dir_.Write("src/FILE_ID.DIZ", kDiz);
    std::string data;
    for (int i = 0; i < 4000; ++i) data += "line " + std::to_string(i) + "\n";
    dir_.Write("src/data.txt", data);
    dir_.Write("src/notes.txt", "Release notes\n");
    Zip("-q -X", "CLEAN.ZIP", "FILE_ID.DIZ data.txt notes.txt");
    Zip("-q -X", "NODIZ.ZIP", "data.txt");
    Zip("-q -X -P secret", "CRYPT.ZIP", "FILE_ID.DIZ data.txt");
    // Stored, so that a flipped byte is a CRC error in a member's data.
    Zip("-q -X -0", "DAMAGED.ZIP", "FILE_ID.DIZ data.txt notes.txt");
    std::string damaged = test::ReadHostFile(area() / "DAMAGED.ZIP");
    damaged[damaged.find("line 2000")] ^= 0x20;
    std::ofstream(area() / "DAMAGED.ZIP", std::ios::binary) << damaged;
    fs::copy_file(fs::path(ZIPNAV_FIXTURES_DIR) / "lzh/lha213_lh5.lzh", area() / "UPLOAD.LZH");
  }

  void Zip(const std::string& flags, const std::string& name, const std::string& files) {
    const test::ShellRun run = RunShell("zip " + flags + " " + ShellQuote((area() / name).string()) + " " + files,
                                        dir_.path() / "src");
    ASSERT_EQ(run.status, 0) << run.out;
  }

  fs::path area() const { return dir_.path() / "area"; }

  // The program's standard output (standard error dropped) and exit code.
  test::ShellRun Run(const std::string& args) {
    return RunShell(ShellQuote(kProcess) + " " + args + " 2>/dev/null");
  }

  std::string Unzip(const std::string& flags, const std::string& name) {
    return RunShell("unzip " + flags + " " + ShellQuote((area() / name).string())).out;
  }

  test::TempDir dir_;
};

TEST_F(Process, TestDescribeJsonGivesOneCorrectLinePerArchive) {
  const test::ShellRun run = Run("--test --describe --json -j 3 " + ShellQuote(area().string()));
  EXPECT_EQ(run.status, 1) << run.out;  // the damaged one
  const std::vector<std::string> lines = Lines(run.out);
  struct Case {
    std::string name, test;
    bool description, ok;
  };
  const Case cases[] = {{"CLEAN.ZIP", "clean", true, true},
                        // Encrypted: never clean, and its description is refused, not absent.
                        {"CRYPT.ZIP", "cannot verify", false, false},
                        {"DAMAGED.ZIP", "damaged", true, false},
                        {"NODIZ.ZIP", "clean", false, true},
                        {"UPLOAD.LZH", "clean", false, true}};
  ASSERT_EQ(lines.size(), std::size(cases)) << run.out;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Case& c = cases[i];
    const std::string& line = lines[i];
    SCOPED_TRACE(line);
    EXPECT_EQ(line.front(), '{');
    EXPECT_EQ(line.back(), '}');
    EXPECT_NE(line.find("\"path\":\"" + (area() / c.name).string() + "\""), std::string::npos);
    EXPECT_NE(line.find("\"test\":\"" + c.test + "\""), std::string::npos);
    EXPECT_EQ(line.find("\"description\":null") == std::string::npos, c.description);
    EXPECT_NE(line.find(c.ok ? "\"ok\":true" : "\"ok\":false"), std::string::npos);
  }
  // CP437 as UTF-8, the escape byte as its glyph.
  EXPECT_NE(lines[0].find("Cool Demo v1.0\\n\u2588\u2588 by the Group \u2190[2J\\n"), std::string::npos)
      << lines[0];
  // Piped, nothing but the lines: no progress bar on either stream.
  const test::ShellRun both = RunShell(ShellQuote(kProcess) + " --test --json " + ShellQuote(area().string()) + " 2>&1");
  EXPECT_EQ(Lines(both.out).size(), std::size(cases)) << both.out;
  EXPECT_EQ(both.out.find_first_of("\r\x1B"), std::string::npos) << both.out;
  // The check went through a private drive C that is gone again.
  for (const auto& entry : fs::directory_iterator(dir_.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".zipnav-process.")) << entry.path();
}

// Named twice, or by name and by its directory: one line, one job.
TEST_F(Process, AnArchiveNamedTwiceIsOneJob) {
  const std::string clean = ShellQuote((area() / "CLEAN.ZIP").string());
  const std::string again = ShellQuote((area() / ".." / "area" / "CLEAN.ZIP").string());
  const test::ShellRun run =
      Run("--test --json " + clean + " " + again + " " + ShellQuote(area().string()));
  const std::vector<std::string> lines = Lines(run.out);
  EXPECT_EQ(lines.size(), 5u) << run.out;
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("CLEAN.ZIP") != std::string::npos; }),
            1)
      << run.out;
}

TEST_F(Process, ArjAndArcWithoutTheirToolCannotBeVerified) {
  for (const char* kind : {"arj", "arc"}) {
    if (fs::exists(fs::path(ZIPNAV_BIN_DIR) / kind)) continue;  // tested by the tool itself
    const fs::path archive = dir_.Write(std::string("area/OLD.") + kind, "not checked here");
    const test::ShellRun run = Run("--test --json " + ShellQuote(archive.string()));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("\"test\":\"cannot verify\""), std::string::npos) << run.out;
    // Nor converted without it: the source stays, no ZIP.
    EXPECT_EQ(Run("--convert " + ShellQuote(archive.string())).status, 1);
    EXPECT_FALSE(fs::exists(area() / "OLD.ZIP"));
    fs::remove(archive);
  }
}

TEST_F(Process, DescriptionIsUtf8OrRawAndNeverRawControlBytesInUtf8) {
  const std::string clean = ShellQuote((area() / "CLEAN.ZIP").string());
  const std::string shown = Run("--describe " + clean).out;
  EXPECT_NE(shown.find("    \u2588\u2588 by the Group \u2190[2J\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find('\x1B'), std::string::npos);
  const std::string raw = Run("--describe --raw " + clean).out;
  EXPECT_NE(raw.find("    \xDB\xDB by the Group \x1B[2J\n"), std::string::npos) << raw;
  EXPECT_NE(Run("--describe " + ShellQuote((area() / "NODIZ.ZIP").string())).out.find("no FILE_ID.DIZ"),
            std::string::npos);
}

TEST_F(Process, ExitCodesTellSuccessFailureAndBadUsage) {
  const std::string clean = ShellQuote((area() / "CLEAN.ZIP").string());
  const struct {
    std::string args;
    int code;
  } cases[] = {
      {"--test " + clean, 0},
      {"--test " + ShellQuote((area() / "CRYPT.ZIP").string()), 0},
      {"--test " + ShellQuote((area() / "DAMAGED.ZIP").string()), 1},
      {"--test " + ShellQuote(area().string()), 1},
      {"--maximize " + ShellQuote((area() / "CRYPT.ZIP").string()), 1},  // cannot be checked
      {"", 2},
      {"--test", 2},
      {clean, 2},  // nothing to do
      {"--bogus " + clean, 2},
      {"--test " + ShellQuote((area() / "MISSING.ZIP").string()), 2},
      {"--test " + ShellQuote((dir_.path() / "src/notes.txt").string()), 2},
      {"--delete-source --test " + clean, 2},
      {"--raw --test " + clean, 2},
      {"-j 0 --test " + clean, 2},
      {"-j x --test " + clean, 2},
      {"--files-bbs", 2},
  };
  for (const auto& c : cases) {
    const test::ShellRun run = Run(c.args);
    EXPECT_EQ(run.status, c.code) << c.args << "\n" << run.out;
  }
}

// A member the repair cannot check (encrypted) is carried over as it was, never dropped.
TEST_F(Process, RepairKeepsAnEncryptedMemberBesideTheDamagedOne) {
  Zip("-q -X -P secret", "DAMAGED.ZIP", "FILE_ID.DIZ");
  const test::ShellRun run = Run("--repair " + ShellQuote((area() / "DAMAGED.ZIP").string()));
  EXPECT_NE(run.out.find("DAMAGED.ZIP: damaged; repaired"), std::string::npos) << run.out;
  EXPECT_EQ(Unzip("-Z1", "DAMAGED.ZIP"), "FILE_ID.DIZ\nnotes.txt\n");
  EXPECT_EQ(RunShell("unzip -p -P secret " + ShellQuote((area() / "DAMAGED.ZIP").string()) +
                     " FILE_ID.DIZ").out,
            kDiz);
}

TEST_F(Process, RepairConvertMaximizeKeepEveryMemberAndTestClean) {
  const std::string clean_members = Unzip("-Z1", "CLEAN.ZIP");
  const std::string nodiz_members = Unzip("-Z1", "NODIZ.ZIP");
  const std::string crypt_before = test::ReadHostFile(area() / "CRYPT.ZIP");
  const std::string damaged_before = test::ReadHostFile(area() / "DAMAGED.ZIP");
  const uintmax_t clean_size = fs::file_size(area() / "CLEAN.ZIP");
  const test::ShellRun run =
      Run("--repair --convert --delete-source --maximize " + ShellQuote(area().string()));
  EXPECT_EQ(run.status, 1) << run.out;  // the encrypted one cannot be re-packed
  EXPECT_NE(run.out.find("CRYPT.ZIP: cannot verify; error: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("DAMAGED.ZIP: damaged; repaired, the damaged original kept as DAMAGED.BAD"),
            std::string::npos) << run.out;
  EXPECT_NE(run.out.find("UPLOAD.LZH: clean; converted to UPLOAD.ZIP"), std::string::npos) << run.out;

  for (const char* name : {"CLEAN.ZIP", "NODIZ.ZIP", "DAMAGED.ZIP", "UPLOAD.ZIP"}) {
    const test::ShellRun tested = RunShell("unzip -tq " + ShellQuote((area() / name).string()));
    EXPECT_EQ(tested.status, 0) << name << "\n" << tested.out;
  }
  // Every member kept; the smaller of old and new.
  EXPECT_EQ(Unzip("-Z1", "CLEAN.ZIP"), clean_members);
  EXPECT_EQ(Unzip("-Z1", "NODIZ.ZIP"), nodiz_members);
  EXPECT_LE(fs::file_size(area() / "CLEAN.ZIP"), clean_size);
  EXPECT_EQ(test::ReadHostFile(area() / "CRYPT.ZIP"), crypt_before);
  EXPECT_EQ(test::ReadHostFile(area() / "DAMAGED.BAD"), damaged_before);
  // The LZH's members are all in the ZIP (names as DOS folds them), the source gone.
  const std::set<std::string> lzh_members =
      SevenZipMembers(fs::path(ZIPNAV_FIXTURES_DIR) / "lzh/lha213_lh5.lzh");
  EXPECT_FALSE(lzh_members.empty());
  EXPECT_EQ(SevenZipMembers(area() / "UPLOAD.ZIP"), lzh_members);
  EXPECT_FALSE(fs::exists(area() / "UPLOAD.LZH"));
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(area())) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"CLEAN.ZIP", "CRYPT.ZIP", "DAMAGED.BAD", "DAMAGED.ZIP", "NODIZ.ZIP",
                                          "UPLOAD.ZIP"}));
}

TEST_F(Process, MaximizeTakesAMemberWhoseStoredSizeIsListedInK) {
  // 100,000,000 zero bytes from a sparse file, stored: "97656K" in the listing's size column.
  const fs::path zero = dir_.path() / "src/ZERO.BIN";
  std::ofstream(zero).close();
  fs::resize_file(zero, 100'000'000);
  Zip("-q -X -0", "BIG.ZIP", "FILE_ID.DIZ ZERO.BIN");
  const uintmax_t size = fs::file_size(area() / "BIG.ZIP");
  const test::ShellRun run = Run("--maximize " + ShellQuote((area() / "BIG.ZIP").string()));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(RunShell("unzip -tq " + ShellQuote((area() / "BIG.ZIP").string())).status, 0);
  EXPECT_LT(fs::file_size(area() / "BIG.ZIP"), size / 100);
  EXPECT_EQ(Unzip("-Z1", "BIG.ZIP"), "FILE_ID.DIZ\nZERO.BIN\n");
}

TEST_F(Process, FailedConversionLeavesNoZipAndTheSourceKept) {
  std::string lzh = test::ReadHostFile(area() / "UPLOAD.LZH");
  lzh[lzh.size() / 2] ^= 0xFF;
  std::ofstream(area() / "UPLOAD.LZH", std::ios::binary) << lzh;
  const test::ShellRun run = Run("--convert --delete-source " + ShellQuote((area() / "UPLOAD.LZH").string()));
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("not converted"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(area() / "UPLOAD.ZIP"));
  EXPECT_EQ(test::ReadHostFile(area() / "UPLOAD.LZH"), lzh);
  // Nor over a ZIP that is there.
  fs::copy_file(fs::path(ZIPNAV_FIXTURES_DIR) / "lzh/lha213_lh5.lzh", area() / "OTHER.LZH");
  dir_.Write("area/OTHER.ZIP", "mine");
  EXPECT_EQ(Run("--convert " + ShellQuote((area() / "OTHER.LZH").string())).status, 1);
  EXPECT_EQ(test::ReadHostFile(area() / "OTHER.ZIP"), "mine");
}

TEST_F(Process, StampAndAdAsTheScreenDoes) {
  const std::string clean = ShellQuote((area() / "CLEAN.ZIP").string());
  const test::ShellRun run = Run("--stamp --ad " + clean);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("CLEAN.ZIP: stamped; ad added"), std::string::npos) << run.out;
  EXPECT_EQ(RunShell("unzip -tq " + clean).status, 0);
  EXPECT_EQ(RunShell("unzip -p " + clean + " FILE_ID.DIZ").out, kDiz + " Checked by the Sysop\r\n");
  EXPECT_EQ(RunShell("unzip -p " + clean + " VEXOR.NFO").out, "Visit our board\r\n");
  EXPECT_NE(RunShell("unzip -z " + clean).out.find("Uploaded to our board"), std::string::npos);
  // Once is enough.
  EXPECT_NE(Run("--stamp " + clean).out.find("already stamped"), std::string::npos);
  EXPECT_EQ(RunShell("unzip -p " + clean + " FILE_ID.DIZ").out, kDiz + " Checked by the Sysop\r\n");
  // A ZIP without a description gets one of the ID line.
  const std::string nodiz = ShellQuote((area() / "NODIZ.ZIP").string());
  EXPECT_EQ(Run("--stamp " + nodiz).status, 0);
  EXPECT_EQ(RunShell("unzip -p " + nodiz + " FILE_ID.DIZ").out, " Checked by the Sysop\r\n");
}

// Control bytes typed into ZIPNAV.SYS by hand reach no description: each is a blank.
TEST_F(Process, StampPutsNoControlByteIntoTheDescription) {
  dir_.Write("userc/DOS/ZIPNAV.SYS", "\tChecked\x1b[5m by\x07 Zed\r\n");
  const std::string nodiz = ShellQuote((area() / "NODIZ.ZIP").string());
  EXPECT_EQ(Run("--stamp " + nodiz).status, 0);
  EXPECT_EQ(RunShell("unzip -p " + nodiz + " FILE_ID.DIZ").out, " Checked [5m by  Zed\r\n");
}

// A FILE_ID.DIZ that is there but cannot be fetched is an error of the archive: never "no
// description", and never replaced by one of the ID line alone.
TEST_F(Process, ADescriptionThatCannotBeFetchedIsAnError) {
  Zip("-q -X -0", "BADDIZ.ZIP", "FILE_ID.DIZ data.txt");
  const fs::path archive = area() / "BADDIZ.ZIP";
  std::string bytes = test::ReadHostFile(archive);
  bytes[bytes.find("Cool Demo")] ^= 0x20;  // a CRC error in the description's data
  std::ofstream(archive, std::ios::binary) << bytes;
  struct Case {
    std::string args, error;
  };
  const Case cases[] = {
      {"--describe", "error: The description could not be fetched: a member is damaged, refused or unreadable"},
      {"--stamp", "error: FILE_ID.DIZ is damaged, refused or unreadable - not stamped"},
      {"--stamp --describe", "error: FILE_ID.DIZ is damaged, refused or unreadable - not stamped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const test::ShellRun run = Run(c.args + " " + ShellQuote(archive.string()));
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find(c.error), std::string::npos) << run.out;
    EXPECT_TRUE(test::ReadHostFile(archive) == bytes) << "the archive changed";
  }
  // Its entry in a list keeps the sysop's text, even where descriptions are replaced.
  const std::string list = "BADDIZ.ZIP 1 01-02-96  Sysop-written\r\n";
  dir_.Write("area/FILES.BBS", list);
  EXPECT_EQ(Run("--files-bbs FILES.BBS --replace-descriptions " + ShellQuote(archive.string())).status, 1);
  EXPECT_EQ(test::ReadHostFile(area() / "FILES.BBS"), list);
}

// No room on the work drive for a description that is there: an error, not "no FILE_ID.DIZ".
TEST_F(Process, ADescriptionWithNoRoomOnTheWorkDriveIsAnError) {
  dir_.Write("src/FILE_ID.DIZ", std::string(8000, 'x'));
  Zip("-q -X", "BIGDIZ.ZIP", "FILE_ID.DIZ");
  const fs::path small = dir_.path() / "small";
  fs::create_directories(small);
  // Room for the work drive's own files, not for the description's two pages.
  const test::SmallDisk disk(small, 8192);
  std::string env;
  for (const std::string& setting : disk.Env()) env += ShellQuote(setting) + " ";
  const test::ShellRun run = RunShell("env " + env + "TMPDIR=" + ShellQuote(small.string()) + " " +
                                      ShellQuote(kProcess) + " --describe " +
                                      ShellQuote((area() / "BIGDIZ.ZIP").string()) + " 2>/dev/null");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_EQ(run.out, (area() / "BIGDIZ.ZIP").string() +
                         ": error: The description could not be fetched: not enough disk space on drive C\n");
}

TEST_F(Process, AStepThatCannotBeDoneLeavesTheArchiveAsItWas) {
  const fs::path clean = area() / "CLEAN.ZIP";
  const std::string before = test::ReadHostFile(clean);
  const std::string members = Unzip("-Z1", "CLEAN.ZIP");
  // Re-packed first, then the ad is missing: the re-pack stands, the ad is named as not done.
  fs::remove(dir_.path() / "userc/VEXOR.NFO");
  test::ShellRun run = Run("--maximize --ad " + ShellQuote(clean.string()));
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_EQ(run.out, clean.string() + ": maximized; error: C:\\VEXOR.NFO does not exist! - no ad added\n");
  EXPECT_EQ(RunShell("unzip -tq " + ShellQuote(clean.string())).status, 0);
  EXPECT_EQ(Unzip("-Z1", "CLEAN.ZIP"), members);
  EXPECT_EQ(RunShell("unzip -Z1 " + ShellQuote(clean.string()) + " VEXOR.NFO").status, 11);  // not there
  // The ad alone: nothing to keep, the archive as it was.
  const std::string maximized = test::ReadHostFile(clean);
  run = Run("--ad " + ShellQuote(clean.string()));
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_EQ(test::ReadHostFile(clean), maximized);
  // The program refuses a read-only archive too.
  fs::permissions(clean, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  run = Run("--maximize " + ShellQuote(clean.string()));
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("read-only - left as it was"), std::string::npos) << run.out;
  EXPECT_EQ(test::ReadHostFile(clean), maximized);
  EXPECT_NE(before, maximized);
  for (const auto& entry : fs::directory_iterator(area()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".zipnav-process.")) << entry.path();
}

TEST_F(Process, FilesBbsIsWrittenAndUpdatedInPlace) {
  dir_.Write("area/FILES.BBS",
             "Our area\r\nGONE.ZIP            10 01-01-90  kept as it was\r\n"
             "                               | second line\r\n"
             "CLEAN.ZIP            1 01-01-90  stale\r\n");
  const test::ShellRun run = Run("--files-bbs FILES.BBS --replace-descriptions " + ShellQuote(area().string()));
  // Nothing tested, but CRYPT.ZIP's encrypted description could not be read.
  EXPECT_EQ(run.status, 1) << run.out;
  const std::string list = test::ReadHostFile(area() / "FILES.BBS");
  char date[16];
  const std::time_t mtime = [&] {
    struct stat st {};
    stat((area() / "CLEAN.ZIP").c_str(), &st);
    return st.st_mtime;
  }();
  std::strftime(date, sizeof date, "%m-%d-%y", std::localtime(&mtime));
  char head[64];
  std::snprintf(head, sizeof head, "CLEAN.ZIP    %9ju %s  ", fs::file_size(area() / "CLEAN.ZIP"), date);
  EXPECT_EQ(list.substr(0, list.find("CRYPT.ZIP") + 9),
            "Our area\r\nGONE.ZIP            10 01-01-90  kept as it was\r\n"
            "                               | second line\r\n" +
                std::string(head) + "Cool Demo v1.0\r\n" + std::string(31, ' ') +
                "| \xDB\xDB by the Group  [2J\r\n" + "CRYPT.ZIP")
      << list;
  EXPECT_EQ(list.find("stale"), std::string::npos);
  EXPECT_NE(list.find("UPLOAD.LZH"), std::string::npos);
  for (const auto& entry : fs::directory_iterator(area()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("FILES.BBS.")) << entry.path();
}

TEST_F(Process, StoppedRunLeavesEveryArchiveWholeAndNothingBehind) {
  for (int i = 0; i < 120; ++i) fs::copy_file(area() / "NODIZ.ZIP", area() / ("N" + std::to_string(i) + ".ZIP"));
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
    execl(kProcess.c_str(), kProcess.c_str(), "--maximize", "-j", "4", area().c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Stopped once it works: its workers have started.
  const std::string children = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
  for (int tries = 0; tries < 12000 && test::ReadHostFile(children).empty(); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_FALSE(test::ReadHostFile(children).empty()) << "no worker started";
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
  for (const auto& entry : fs::directory_iterator(area())) {
    const std::string name = entry.path().filename().string();
    EXPECT_FALSE(name.starts_with(".zipnav-process.")) << name;
    if (name.ends_with(".ZIP") && name != "CRYPT.ZIP" && name != "DAMAGED.ZIP") {
      EXPECT_EQ(RunShell("unzip -tq " + ShellQuote(entry.path().string())).status, 0) << name;
    }
  }
}

}  // namespace
}  // namespace zipnav

namespace zipnav {
namespace {

TEST_F(Process, AWorkerThatDiesNeverPassesForSuccess) {
  for (int i = 0; i < 120; ++i) fs::copy_file(area() / "NODIZ.ZIP", area() / ("N" + std::to_string(i) + ".ZIP"));
  const fs::path out = dir_.path() / "out.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen(out.c_str(), "w", stdout)) _exit(127);
    execl(kProcess.c_str(), kProcess.c_str(), "--test", "-j", "1", area().c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The one worker, killed at once: it cleans nothing up and reports nothing.
  std::string workers;
  for (int tries = 0; tries < 12000 && workers.empty(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    workers = test::ReadHostFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  }
  ASSERT_FALSE(workers.empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(std::stoi(workers), SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  const std::string report = test::ReadHostFile(out);
  EXPECT_EQ(Lines(report).size(), 125u) << report;
  EXPECT_NE(report.find(": error: No report: the worker ended early\n"), std::string::npos) << report;
}

}  // namespace
}  // namespace zipnav

namespace zipnav {
namespace {

std::string DateOf(const fs::path& file, const char* format) {
  struct stat st {};
  stat(file.c_str(), &st);
  char date[16];
  std::strftime(date, sizeof date, format, std::localtime(&st.st_mtime));
  return date;
}

// A sysop's list in each layout BBS packages read: every line of it stays as it was, the
// archive without an entry gets one in the list's own layout and line ends.
TEST_F(Process, FilesBbsKeepsTheSysopsTextInEveryLayout) {
  const std::string size = std::to_string(fs::file_size(area() / "NODIZ.ZIP"));
  const std::string date = DateOf(area() / "NODIZ.ZIP", "%m-%d-%y");
  const struct {
    const char* layout;
    std::string list, added;  // added: the entry NODIZ.ZIP gets
  } cases[] = {
      {"size, date and | continuations, CRLF",
       "CLEAN.ZIP 51739 01-02-96  Sysop-written: great tool\r\n | more\r\n",
       "NODIZ.ZIP" + std::string(15 - size.size() - 9, ' ') + size + " " + date + "  \r\n"},
      {"a description column, continuations of blanks, LF",
       "Files of the month\n\nCLEAN.ZIP      The best demo\n               of the year\n",
       "NODIZ.ZIP\n"},
      {"quoted long names", "\"Clean demo.zip\" a long name\n\"CLEAN.ZIP\" the short one\n", "\"NODIZ.ZIP\"\n"},
      {"four-digit years and slashes",
       "CLEAN.ZIP     123 01/02/1996 Text\r\n",
       "NODIZ.ZIP" + std::string(17 - size.size() - 9, ' ') + size + " " +
           DateOf(area() / "NODIZ.ZIP", "%m/%d/%Y") + " \r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    dir_.Write("area/FILES.BBS", c.list);
    fs::permissions(area() / "FILES.BBS", fs::perms(0640));
    const test::ShellRun run =
        Run("--files-bbs FILES.BBS " + ShellQuote((area() / "CLEAN.ZIP").string()) + " " +
            ShellQuote((area() / "NODIZ.ZIP").string()));
    EXPECT_EQ(run.status, 0) << run.out;
    const std::string list = test::ReadHostFile(area() / "FILES.BBS");
    std::string expected = c.added;
    // A new entry carries no trailing blanks.
    while (expected.size() > 2 && expected[expected.find_first_of("\r\n") - 1] == ' ')
      expected.erase(expected.find_first_of("\r\n") - 1, 1);
    EXPECT_EQ(list, c.list + expected);
    EXPECT_EQ(fs::status(area() / "FILES.BBS").permissions(), fs::perms(0640));
  }
}

TEST_F(Process, FilesBbsReplacesAndPrunesOnlyWhenAsked) {
  const std::string list =
      "CLEAN.ZIP 1 01-02-96  Sysop-written\r\n | more\r\nGONE.ZIP 2 01-02-96  deleted long ago\r\n"
      "README.TXT 3 01-02-96  not an archive\r\n------ rule ------\r\n";
  dir_.Write("area/README.TXT", "read me");
  const std::string clean = ShellQuote((area() / "CLEAN.ZIP").string());
  const struct {
    std::string options, expected;
  } cases[] = {
      {"", list},
      {"--prune", "CLEAN.ZIP 1 01-02-96  Sysop-written\r\n | more\r\n"
                  "README.TXT 3 01-02-96  not an archive\r\n------ rule ------\r\n"},
      {"--replace-descriptions --prune",
       "CLEAN.ZIP" + std::string(1, ' ') + std::to_string(fs::file_size(area() / "CLEAN.ZIP")) + " " +
           DateOf(area() / "CLEAN.ZIP", "%m-%d-%y") + "  Cool Demo v1.0\r\n | \xDB\xDB by the Group  [2J\r\n"
           "README.TXT 3 01-02-96  not an archive\r\n------ rule ------\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    dir_.Write("area/FILES.BBS", list);
    EXPECT_EQ(Run("--files-bbs FILES.BBS " + c.options + " " + clean).status, 0);
    EXPECT_EQ(test::ReadHostFile(area() / "FILES.BBS"), c.expected);
  }
  EXPECT_EQ(Run("--prune --test " + clean).status, 2);
}

// A converted source's entry, the sysop's text and all, goes to its ZIP.
TEST_F(Process, AConvertedSourcesEntryGoesToItsZip) {
  dir_.Write("area/FILES.BBS", "UPLOAD.LZH  999 01-02-96  Our text\r\n | and more\r\n");
  const test::ShellRun run =
      Run("--convert --delete-source --files-bbs FILES.BBS " + ShellQuote((area() / "UPLOAD.LZH").string()));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(test::ReadHostFile(area() / "FILES.BBS"), "UPLOAD.ZIP  999 01-02-96  Our text\r\n | and more\r\n");
}

// A stored ZIP whose DATA.DAT loses its local header: the repair recovers the others.
void LoseDataDat(const fs::path& zip) {
  std::string bytes = test::ReadHostFile(zip);
  const size_t header = bytes.find("PK\x03\x04", 10);
  ASSERT_NE(header, std::string::npos);
  bytes.replace(header, 4, "XXXX");
  std::ofstream(zip, std::ios::binary) << bytes;
}

TEST_F(Process, ARepairThatLostMembersNamesThemAndIsAPartialSuccess) {
  dir_.Write("src/DATA.DAT", std::string(5000, 'd'));
  Zip("-q -X -0", "LOSSY.ZIP", "notes.txt DATA.DAT FILE_ID.DIZ");
  LoseDataDat(area() / "LOSSY.ZIP");
  const std::string lossy = ShellQuote((area() / "LOSSY.ZIP").string());
  const test::ShellRun json = Run("--repair --json " + lossy);
  EXPECT_EQ(json.status, 3) << json.out;
  EXPECT_NE(json.out.find("\"lost\":[\"DATA.DAT\"]"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"ok\":false"), std::string::npos) << json.out;
  EXPECT_EQ(RunShell("unzip -tq " + lossy).status, 0);
  EXPECT_EQ(Unzip("-Z1", "LOSSY.ZIP"), "notes.txt\nFILE_ID.DIZ\n");
  // The text line names them too: a member with a CRC error is not recovered either.
  fs::rename(area() / "LOSSY.BAD", area() / "LOSSY.ZIP");
  const test::ShellRun text = Run("--repair " + lossy + " " + ShellQuote((area() / "DAMAGED.ZIP").string()));
  EXPECT_EQ(text.status, 3) << text.out;
  EXPECT_NE(text.out.find("LOSSY.ZIP: damaged; repaired, the damaged original kept as LOSSY.BAD; lost: DATA.DAT\n"),
            std::string::npos) << text.out;
  EXPECT_NE(text.out.find("DAMAGED.ZIP: damaged; repaired, the damaged original kept as DAMAGED.BAD; lost: data.txt\n"),
            std::string::npos) << text.out;
}

// Info-ZIP's zip -r stores folder entries, empty folders too: the re-pack keeps them.
TEST_F(Process, MaximizeKeepsFolderEntriesAndAFailedStepTakesBackNoOther) {
  fs::create_directories(dir_.path() / "src/tree/empty");
  dir_.Write("src/tree/sub/deep.txt", std::string(9000, 'x'));
  dir_.Write("src/tree/top.txt", std::string(7000, 'y'));
  ASSERT_EQ(RunShell("cd " + ShellQuote((dir_.path() / "src/tree").string()) + " && zip -q -r -0 " +
                     ShellQuote((area() / "TREE.ZIP").string()) + " .").status, 0);
  const std::string members = Unzip("-Z1", "TREE.ZIP");
  ASSERT_NE(members.find("empty/"), std::string::npos);
  const test::ShellRun run = Run("--maximize " + ShellQuote((area() / "TREE.ZIP").string()));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("TREE.ZIP: maximized"), std::string::npos) << run.out;
  EXPECT_EQ(Unzip("-Z1", "TREE.ZIP"), members);
  EXPECT_EQ(RunShell("unzip -tq " + ShellQuote((area() / "TREE.ZIP").string())).status, 0);

  // A step that fails after a repair and a re-pack takes back neither.
  fs::remove(dir_.path() / "userc/VEXOR.NFO");
  const std::string damaged_before = test::ReadHostFile(area() / "DAMAGED.ZIP");
  const test::ShellRun steps = Run("--repair --maximize --ad " + ShellQuote((area() / "DAMAGED.ZIP").string()));
  EXPECT_EQ(steps.status, 1) << steps.out;
  EXPECT_EQ(steps.out, (area() / "DAMAGED.ZIP").string() +
                           ": damaged; repaired, the damaged original kept as DAMAGED.BAD; kept: the repacked copy "
                           "is not smaller; lost: "
                           "data.txt; error: C:\\VEXOR.NFO does not exist! - no ad added\n");
  EXPECT_EQ(RunShell("unzip -tq " + ShellQuote((area() / "DAMAGED.ZIP").string())).status, 0);
  EXPECT_EQ(test::ReadHostFile(area() / "DAMAGED.BAD"), damaged_before);
}

// A conversion only reads its source: a read-only one converts, and only its deletion is
// refused.
TEST_F(Process, AReadOnlySourceIsConvertedAndKept) {
  const fs::path lzh = area() / "UPLOAD.LZH";
  fs::permissions(lzh, fs::perms(0444));
  const test::ShellRun run = Run("--convert --delete-source " + ShellQuote(lzh.string()));
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("UPLOAD.LZH: converted to UPLOAD.ZIP; error: The source is read-only - kept"),
            std::string::npos) << run.out;
  EXPECT_TRUE(fs::exists(lzh));
  EXPECT_EQ(RunShell("unzip -tq " + ShellQuote((area() / "UPLOAD.ZIP").string())).status, 0);
}

// The children of a process, from /proc.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  std::istringstream in(test::ReadHostFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
  for (pid_t child; in >> child;) children.push_back(child);
  return children;
}

// Whether a process is gone (or a zombie, done with all it does).
bool Gone(pid_t pid) {
  const std::string stat = test::ReadHostFile("/proc/" + std::to_string(pid) + "/stat");
  return stat.empty() || stat.find(") Z") != std::string::npos;
}

// Stopped by a signal, not only sent one: a process the scheduler has not run since still
// takes the signals that come before its stop.
bool Stopped(pid_t pid) {
  return test::ReadHostFile("/proc/" + std::to_string(pid) + "/stat").find(") T") != std::string::npos;
}

template <typename Condition>
bool WaitFor(Condition condition) {
  for (int tries = 0; tries < 60000; ++tries) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

pid_t Start(const std::vector<std::string>& args, const fs::path& out) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(127);
    std::vector<char*> argv{const_cast<char*>(kProcess.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(kProcess.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// Whether a signal waits to be taken by a process.
bool SignalPending(pid_t pid, int signal) {
  std::istringstream status(test::ReadHostFile("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("ShdPnd:") || line.starts_with("SigPnd:"))
      if ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1) return true;
  return false;
}

size_t WorkFoldersIn(const fs::path& dir) {
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(dir))
    count += entry.path().filename().string().starts_with(".zipnav-process.");
  return count;
}

// Each worker leads a process group with the tools it runs: stopped together, they are
// held in the middle of an archive once there are as many work folders as workers. True
// when held so.
bool HoldInTheMiddle(const std::vector<pid_t>& workers, const fs::path& work_dir) {
  for (int tries = 0; tries < 300000; ++tries) {  // a minute
    if (WorkFoldersIn(work_dir) == workers.size()) {
      bool stopped = true;
      for (pid_t worker : workers) stopped &= kill(-worker, SIGSTOP) == 0;
      for (pid_t worker : workers) stopped &= WaitFor([&] { return Stopped(worker); });
      if (stopped && WorkFoldersIn(work_dir) == workers.size()) return true;
      for (pid_t worker : workers) kill(-worker, SIGCONT);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// The parent killed while its workers are in the middle of archives: they and their tools
// die with it and begin nothing after; the work folders they leave go at the next run.
TEST_F(Process, WorkersDieWithAKilledParentAndTheirFoldersGoAtTheNextRun) {
  for (int i = 0; i < 200; ++i) fs::copy_file(area() / "UPLOAD.LZH", area() / ("U" + std::to_string(i) + ".LZH"));
  const pid_t pid = Start({"-j", "4", "--convert", "--delete-source", area().string()}, dir_.path() / "out.txt");
  std::vector<pid_t> workers;
  ASSERT_TRUE(WaitFor([&] { return (workers = ChildrenOf(pid)).size() == 4; }));
  ASSERT_TRUE(HoldInTheMiddle(workers, area()));
  std::vector<pid_t> tools;
  for (pid_t worker : workers)
    for (pid_t tool : ChildrenOf(worker)) tools.push_back(tool);
  const size_t folders = WorkFoldersIn(area());
  std::set<std::string> before;
  for (const auto& entry : fs::directory_iterator(area())) before.insert(entry.path().filename().string());
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  for (pid_t worker : workers) EXPECT_TRUE(WaitFor([&] { return Gone(worker); })) << worker;
  // Let go, a tool still there takes the end its worker's death sent it.
  for (pid_t worker : workers) kill(-worker, SIGCONT);
  for (pid_t tool : tools) EXPECT_TRUE(WaitFor([&] { return Gone(tool); })) << tool;
  std::set<std::string> after;
  for (const auto& entry : fs::directory_iterator(area())) after.insert(entry.path().filename().string());
  EXPECT_EQ(after, before);  // nothing converted, deleted or cleaned up since
  EXPECT_EQ(WorkFoldersIn(area()), folders);
  EXPECT_EQ(Run("--test " + ShellQuote((area() / "CLEAN.ZIP").string())).status, 0);
  EXPECT_EQ(WorkFoldersIn(area()), 0u);
  for (int i = 0; i < 200; ++i) {
    const fs::path zip = area() / ("U" + std::to_string(i) + ".ZIP");
    if (!fs::exists(area() / ("U" + std::to_string(i) + ".LZH"))) {
      EXPECT_EQ(RunShell("unzip -tq " + ShellQuote(zip.string())).status, 0) << zip;
    }
  }
}

// SIGTERM: the archive at hand is finished, no other begun, and the list holds what was done.
TEST_F(Process, TerminatedRunFinishesTheArchiveAtHandAndWritesTheList) {
  for (int i = 0; i < 200; ++i) fs::copy_file(area() / "NODIZ.ZIP", area() / ("N" + std::to_string(i) + ".ZIP"));
  const fs::path out = dir_.path() / "out.txt";
  const pid_t pid = Start({"-j", "1", "--test", "--files-bbs", "FILES.BBS", area().string()}, out);
  std::vector<pid_t> workers;
  ASSERT_TRUE(WaitFor([&] { return (workers = ChildrenOf(pid)).size() == 1; }));
  ASSERT_TRUE(HoldInTheMiddle(workers, dir_.path()));  // a test's work folder is in $TMPDIR
  kill(pid, SIGTERM);
  // Held while the parent passes the signal on, so that it meets the worker at its archive.
  ASSERT_TRUE(WaitFor([&] { return SignalPending(workers[0], SIGTERM); }));
  kill(-workers[0], SIGCONT);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
  const std::vector<std::string> reported = Lines(test::ReadHostFile(out));
  ASSERT_FALSE(reported.empty());
  EXPECT_LT(reported.size(), 205u);
  EXPECT_EQ(reported.back().find("error"), std::string::npos) << reported.back();
  std::vector<std::string> listed;
  for (const std::string& line : Lines(test::ReadHostFile(area() / "FILES.BBS")))
    if (!line.starts_with(' ')) listed.push_back(line.substr(0, line.find(' ')));
  ASSERT_EQ(listed.size(), reported.size());
  for (size_t i = 0; i < listed.size(); ++i) {
    const size_t slash = reported[i].rfind('/');
    EXPECT_EQ(listed[i], reported[i].substr(slash + 1, reported[i].find(':') - slash - 1));
  }
  EXPECT_EQ(WorkFoldersIn(dir_.path()), 0u);
}

TEST_F(Process, OnlyAbandonedWorkFoldersAreRemoved) {
  const fs::path abandoned = dir_.Write("area/.zipnav-process.AAAAAA/WORK/ARCHIVE.ZIP", "left").parent_path().parent_path();
  const fs::path held = dir_.Write("area/.zipnav-process.BBBBBB/WORK/ARCHIVE.ZIP", "in use").parent_path().parent_path();
  const fs::path file = dir_.Write("area/.zipnav-process.CCCCCC", "a file of the sysop's");
  const fs::path in_tmp = dir_.Write(".zipnav-process.DDDDDD/x", "left").parent_path();
  const int lock = open(held.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  EXPECT_EQ(Run("--test " + ShellQuote((area() / "CLEAN.ZIP").string())).status, 0);
  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_FALSE(fs::exists(in_tmp));
  EXPECT_TRUE(fs::exists(held / "WORK/ARCHIVE.ZIP"));
  EXPECT_TRUE(fs::exists(file));
  close(lock);
}

TEST_F(Process, PathsFromAFileOrStandardInput) {
  const std::string clean = (area() / "CLEAN.ZIP").string(), nodiz = (area() / "NODIZ.ZIP").string();
  for (const std::string& list : {clean + "\n" + nodiz + "\n", clean + '\0' + nodiz + '\0', clean + "\r\n" + nodiz}) {
    dir_.Write("list.txt", list);
    test::ShellRun run = Run("--test --from " + ShellQuote((dir_.path() / "list.txt").string()));
    EXPECT_EQ(run.out, clean + ": clean\n" + nodiz + ": clean\n");
    run = Run("--test --from - < " + ShellQuote((dir_.path() / "list.txt").string()));
    EXPECT_EQ(run.out, clean + ": clean\n" + nodiz + ": clean\n");
  }
  for (const char* bad : {"--from /nonexistent/list", "--shard 2/2", "--shard x/3", "--shard 1/0", "--shard 1",
                          "--shard 0/2 --files-bbs /tmp/ONE.BBS"})
    EXPECT_EQ(Run(std::string("--test ") + bad + " " + ShellQuote(clean)).status, 2) << bad;
}

// Shards run through GNU parallel give what one run gives: the same JSON lines and lists.
TEST_F(Process, ShardsThroughGnuParallelGiveTheOneRunsResult) {
  if (RunShell("parallel --version").status != 0) GTEST_SKIP() << "GNU parallel is not installed";
  const fs::path one = dir_.path() / "one", sharded = dir_.path() / "sharded";
  for (int d = 0; d < 6; ++d)
    for (const char* name : {"CLEAN.ZIP", "NODIZ.ZIP", "DAMAGED.ZIP", "UPLOAD.LZH"})
      fs::copy_file(area() / name, one / ("d" + std::to_string(d)) / name,
                    (fs::create_directories(one / ("d" + std::to_string(d))), fs::copy_options::none));
  ASSERT_EQ(RunShell("cp -a " + ShellQuote(one.string()) + " " + ShellQuote(sharded.string())).status, 0);
  const std::string args = " -r --test --describe --json --files-bbs FILES.BBS ";
  const test::ShellRun whole = RunShell("cd " + ShellQuote(one.string()) + " && " + ShellQuote(kProcess) + args + ". 2>/dev/null");
  const test::ShellRun parts = RunShell("cd " + ShellQuote(sharded.string()) + " && parallel -j 3 " + ShellQuote(kProcess) +
                                        args + "--shard {}/3 . ::: 0 1 2 2>/dev/null");
  std::vector<std::string> a = Lines(whole.out), b = Lines(parts.out);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a.size(), 24u);
  EXPECT_EQ(a, b);
  for (int d = 0; d < 6; ++d) {
    const fs::path list = fs::path("d" + std::to_string(d)) / "FILES.BBS";
    EXPECT_FALSE(test::ReadHostFile(one / list).empty());
    EXPECT_EQ(test::ReadHostFile(one / list), test::ReadHostFile(sharded / list)) << list;
  }
}

}  // namespace
}  // namespace zipnav

namespace zipnav {
namespace {

// A file area the user may only read: the verdicts all the same (root reads everything, so
// it runs as nobody there).
TEST_F(Process, AReadOnlyAreaIsTested) {
  const fs::path tmp = dir_.path() / "tmp";
  fs::create_directories(tmp);
  fs::permissions(tmp, fs::perms::all);
  fs::permissions(dir_.path(), fs::perms(0755));
  for (const auto& entry : fs::directory_iterator(area())) fs::permissions(entry.path(), fs::perms(0444));
  fs::permissions(area(), fs::perms(0555));
  const std::string as_user =
      geteuid() == 0 ? "setpriv --reuid 65534 --regid 65534 --clear-groups " : "";
  const test::ShellRun run = RunShell("TMPDIR=" + ShellQuote(tmp.string()) + " " + as_user + ShellQuote(kProcess) +
                                      " --test " + ShellQuote(area().string()) + " 2>&1");
  EXPECT_EQ(run.status, 1) << run.out;  // the damaged one
  for (const char* verdict : {"CLEAN.ZIP: clean\n", "CRYPT.ZIP: cannot verify\n", "DAMAGED.ZIP: damaged\n",
                              "NODIZ.ZIP: clean\n", "UPLOAD.LZH: clean\n"})
    EXPECT_NE(run.out.find(verdict), std::string::npos) << verdict << run.out;
  fs::permissions(area(), fs::perms(0755));
}

}  // namespace
}  // namespace zipnav
