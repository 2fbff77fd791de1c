// zipnav-process over a small mixed upload area, run as a user runs it from a shell; what it
// wrote is checked with Info-ZIP.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <thread>

#include "tests/support/headless.h"
#include "tests/support/shell.h"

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
                        {"CRYPT.ZIP", "cannot verify", false, true},  // encrypted: never clean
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

TEST_F(Process, AStepThatCannotBeDoneLeavesTheArchiveAsItWas) {
  const fs::path clean = area() / "CLEAN.ZIP";
  const std::string before = test::ReadHostFile(clean);
  // Re-packed first on the copy, then the ad is missing: nothing reaches the archive.
  fs::remove(dir_.path() / "userc/VEXOR.NFO");
  test::ShellRun run = Run("--maximize --ad " + ShellQuote(clean.string()));
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_EQ(run.out, clean.string() + ": error: C:\\VEXOR.NFO does not exist! - no ad added\n");
  EXPECT_EQ(test::ReadHostFile(clean), before);
  // The program refuses a read-only archive too.
  fs::permissions(clean, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  run = Run("--maximize " + ShellQuote(clean.string()));
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("read-only - left as it was"), std::string::npos) << run.out;
  EXPECT_EQ(test::ReadHostFile(clean), before);
  for (const auto& entry : fs::directory_iterator(area()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".zipnav-process.")) << entry.path();
}

TEST_F(Process, FilesBbsIsWrittenAndUpdatedInPlace) {
  dir_.Write("area/FILES.BBS",
             "Our area\r\nGONE.ZIP       10 01-01-90  kept as it was\r\n"
             "                               | second line\r\n"
             "CLEAN.ZIP       1 01-01-90  stale\r\n");
  const test::ShellRun run = Run("--files-bbs FILES.BBS " + ShellQuote(area().string()));
  EXPECT_EQ(run.status, 0) << run.out;  // nothing tested: nothing damaged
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
            "Our area\r\nGONE.ZIP       10 01-01-90  kept as it was\r\n"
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
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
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
  for (int tries = 0; tries < 200 && workers.empty(); ++tries) {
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
