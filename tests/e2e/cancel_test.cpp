// The real binary: Esc backs out of prompts, no key is swallowed after a question, the
// highlight stays on the entry a command worked on (in tmux), and a long F4 shows a moving
// percentage and stops on Esc, Y with the archive's bytes as they were (in a pty).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/headless.h"
#include "tests/support/shell.h"
#include "tests/support/tmux.h"

namespace zipnav::e2e {
namespace {

namespace fs = std::filesystem;

// A seeded drive C whose C:\FILES holds A.ZIP to E.ZIP and GAMES.ZIP, the program started
// there in a tmux pane of its own server.
class TmuxProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(test::SeedBuiltDriveC(drive_.path()));
    for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP", "E.ZIP", "GAMES.ZIP"})
      drive_.Write(std::string("FILES/") + name, name);
    pane_.emplace(Files(), "ZIPNAV_SOUND=off ZIPNAV_DRIVES='C=" + drive_.path().string() + "' " +
                               BinPath("zipnav") + " -n");
    ASSERT_TRUE(pane_->started());
    ASSERT_TRUE(WaitFor("Keyboard Reference.")) << screen();
  }

  void Keys(const std::vector<std::string>& keys) { pane_->Keys(keys); }
  void Type(const std::string& text) { pane_->Type(text); }
  bool WaitFor(const std::string& text) { return pane_->WaitFor(text); }
  bool WaitGone(const std::string& text) { return pane_->WaitGone(text); }
  const std::string& Capture() { pane_->Capture(); return screen(); }
  const std::string& screen() const { return pane_->screen(); }
  fs::path Files() const { return drive_.path() / "FILES"; }
  size_t FileCount() const {
    return std::distance(fs::directory_iterator(Files()), fs::directory_iterator());
  }
  // Del, then Y: which file the highlight stood on shows on the disk, once one has gone.
  void DeleteHighlighted() {
    const size_t before = FileCount();
    Keys({"DC"});
    ASSERT_TRUE(WaitFor("Are You Sure (Y/N) ?")) << screen();
    Keys({"y"});
    for (int i = 0; i < 600 && FileCount() == before; ++i) usleep(100000);
    ASSERT_EQ(FileCount(), before - 1);
  }

  test::TempDir drive_;
  std::optional<test::TmuxPane> pane_;
};

TEST_F(TmuxProgram, EscInTheRenameAndDirectoryPromptsChangesNothing) {
  Keys({"M-r"});
  ASSERT_TRUE(WaitFor("New File Name")) << screen();
  Type("OTHER.ZIP");
  Keys({"Escape"});
  ASSERT_TRUE(WaitGone("New File Name")) << screen();
  Keys({"IC"});
  ASSERT_TRUE(WaitFor("New Directory")) << screen();
  Type("NEWDIR");
  Keys({"Escape"});
  EXPECT_TRUE(WaitGone("New Directory")) << screen();
  EXPECT_TRUE(fs::exists(Files() / "A.ZIP"));
  EXPECT_FALSE(fs::exists(Files() / "OTHER.ZIP"));
  EXPECT_FALSE(fs::exists(Files() / "NEWDIR"));
  EXPECT_EQ(std::distance(fs::directory_iterator(Files()), fs::directory_iterator()), 6);
}

TEST_F(TmuxProgram, EscInThePasswordShowsNoPopup) {
  Keys({"F9"});
  ASSERT_TRUE(WaitFor("Password")) << screen();
  Type("secret");
  Keys({"Escape"});
  ASSERT_TRUE(WaitGone("Password")) << screen();
  // F9 again opens the prompt again. After a refusal it would be typed during its
  // four-second sweep and close "Access Denied" instead.
  Keys({"F9"});
  ASSERT_TRUE(WaitFor("Password")) << screen();
  EXPECT_EQ(screen().find("Access Denied"), std::string::npos) << screen();
}

// Keys typed during the sweep are not lost: the first closes Access Denied once its tone
// has sounded, the next is the panel's again (dropped, the popup would wait instead).
TEST_F(TmuxProgram, KeysTypedDuringTheRefusalsSweepAreNotLost) {
  Keys({"F9"});
  ASSERT_TRUE(WaitFor("Password")) << screen();
  Type("wrong");
  Keys({"Enter", "x", "F9"});  // typed while the four-second sweep plays
  ASSERT_TRUE(WaitGone("Password")) << screen();
  EXPECT_TRUE(WaitFor("Password")) << screen();
  EXPECT_EQ(screen().find("Access Denied"), std::string::npos) << screen();
}

// N ends on the closing popup, which takes one key; the next moves the highlight.
TEST_F(TmuxProgram, AfterNoToMaximizeSelectionsAllDoneTakesOneKeyAndTheNextMoves) {
  Keys({"Space", "Down", "Space", "F4"});  // A and B marked, the highlight on B
  ASSERT_TRUE(WaitFor("Maximize Selections")) << screen();
  Keys({"n"});
  ASSERT_TRUE(WaitFor("All Done! (Press a Key)")) << screen();
  Keys({"Down"});  // closes it
  ASSERT_TRUE(WaitGone("All Done")) << screen();
  Keys({"Down"});  // onto C
  Keys({"C-k", "C-h"});  // unmark all, so that Del acts on the highlight alone
  DeleteHighlighted();
  EXPECT_FALSE(fs::exists(Files() / "C.ZIP"));
  EXPECT_TRUE(fs::exists(Files() / "B.ZIP"));
  EXPECT_TRUE(fs::exists(Files() / "D.ZIP"));
}

TEST_F(TmuxProgram, AfterRenamingTheFifthFileTheHighlightIsOnItsNewName) {
  Keys({"Down", "Down", "Down", "Down", "M-r"});  // A, B, C, D, E: on E
  ASSERT_TRUE(WaitFor("New File Name")) << screen();
  Type("NEWNAME.ZIP");
  Keys({"Enter"});
  ASSERT_TRUE(WaitFor("newname.zip")) << screen();
  DeleteHighlighted();
  EXPECT_FALSE(fs::exists(Files() / "NEWNAME.ZIP"));
  for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP", "GAMES.ZIP"})
    EXPECT_TRUE(fs::exists(Files() / name)) << name;
}

// A seeded drive C whose C:\FILES holds BIG.ZIP: 40 MB of text in 20 stored members, so that
// every step of F4 takes a while; C:\GATE a FIFO the test holds open (read and write) to hold
// a tool where it wants it.
class LongRepack : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::SeedBuiltDriveC(drive.path()));
    fs::create_directories(Files());
    const std::string make =
        "python3 -c \"import zipfile, os, base64\n"
        "with zipfile.ZipFile('" + archive.string() + "', 'w', zipfile.ZIP_STORED) as z:\n"
        "    for i in range(20): z.writestr('PART%02d.TXT' % i, base64.b64encode(os.urandom(1500000)))\"";
    ASSERT_EQ(std::system(make.c_str()), 0);
    before = test::ReadHostFile(archive);
    ASSERT_EQ(mkfifo(Gate().c_str(), 0600), 0);
    gate = open(Gate().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(gate, 0);
  }
  void TearDown() override {
    if (gate >= 0) close(gate);
  }
  fs::path Files() const { return drive.path() / "FILES"; }
  fs::path Gate() const { return drive.path() / "GATE"; }
  Options Start() const {
    return Options{{BinPath("zipnav"), "-n"},
                   {{"ZIPNAV_DRIVES", "C=" + drive.path().string()}, {"ZIPNAV_SOUND", "off"}},
                   Files().string()};
  }
  // C:\DOS\PKZIP.EXE as a script: its pid to C:\TOOL.PID, then body.
  void InstallPkzip(const std::string& body) const {
    const fs::path tool = drive.path() / "DOS" / "PKZIP.EXE";
    fs::remove(tool);
    std::ofstream(tool) << "#!/bin/sh\necho $$ > '" << (drive.path() / "TOOL.PID").string()
                        << "'\n" << body;
    fs::permissions(tool, fs::perms::owner_all);
  }
  pid_t ToolPid() const {
    std::ifstream in(drive.path() / "TOOL.PID");
    pid_t pid = 0;
    return in >> pid ? pid : 0;
  }

  test::TempDir drive;
  const fs::path archive = drive.path() / "FILES" / "BIG.ZIP";
  std::string before;
  int gate = -1;
};

// The real PKZIP, its progress reports sent into the gate instead of to the program. The gate
// is cut to one page and filled but for four bytes: PKZIP's third report of "N\n" waits until
// the test reads, so PKZIP is held mid-work however fast it packs.
TEST_F(LongRepack, KillingTheProgramEndsItsToolWhichLeavesNoWorkFile) {
  ASSERT_EQ(fcntl(gate, F_SETPIPE_SZ, 4096), 4096);
  const std::string filler(4092, 'x');
  ASSERT_EQ(write(gate, filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
  InstallPkzip("exec 9>'" + Gate().string() + "'\nZIPNAV_PROGRESS_FD=9 exec '" +
               BinPath("pkzip") + "' \"$@\"\n");
  PtyTerminal term(Start());
  ASSERT_TRUE(term.WaitForText("big.zip")) << term.ScreenText();
  term.Send(Encode(Terminal::kXterm, Key::kF4));
  // The terminal is read meanwhile: a program whose output is not read blocks on its frames.
  auto reported = [&] {
    int queued = 0;
    return ioctl(gate, FIONREAD, &queued) == 0 && queued > static_cast<int>(filler.size());
  };
  ASSERT_TRUE(term.WaitFor(reported, std::chrono::seconds(120))) << "PKZIP never reported\n"
                                                                  << term.ScreenText();
  const pid_t tool = ToolPid();
  ASSERT_GT(tool, 0);
  kill(term.pid(), SIGKILL);
  // The gate closed: PKZIP's held report fails as a report to a program that has gone does.
  close(gate);
  gate = -1;
  EXPECT_TRUE(test::StopsWithin(tool, std::chrono::seconds(60))) << "PKZIP ran on";
  EXPECT_TRUE(test::ReadHostFile(archive) == before) << "the archive changed";
  // The copy PKZIP was repacking (the program's own, removed at its next start) was left
  // as it was copied: the tool gave up instead of finishing its work.
  const fs::path copy = drive.path() / "ZIPNAV.$$$";
  if (fs::exists(copy)) {
    EXPECT_TRUE(test::ReadHostFile(copy) == before) << "PKZIP went on writing";
  }
  // PKZIP's work files (".NAME.pk" and its pid) live beside the archive it writes, the copy
  // on drive C; the program's own mark of a run that ended early stays there by design.
  for (const fs::path& folder : {Files(), drive.path()})
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      EXPECT_FALSE(name.starts_with(".") && name.find(".pk") != std::string::npos) << entry.path();
    }
}

// PKZIP in the test's hand: it reports 10, 40 and 70 %, each once the test has seen the one
// before on the screen, then waits at the gate until it is stopped.
TEST_F(LongRepack, ShowsAMovingPercentageAndStopsOnEscYWithTheBytesUnchanged) {
  InstallPkzip("for p in 10 40 70; do\n"
               "  echo $p >&$ZIPNAV_PROGRESS_FD\n"
               "  read go < '" + Gate().string() + "'\n"
               "done\n"
               "touch '" + (drive.path() / "PKZIP.END").string() + "'\n");
  PtyTerminal term(Start());
  ASSERT_TRUE(term.WaitForText("big.zip")) << term.ScreenText();
  term.Send(Encode(Terminal::kXterm, Key::kF4));
  // The repack row, columns 51 to 54.
  auto figure = [&] {
    std::string text;
    for (int col = 51; col <= 54; ++col) text += static_cast<char>(term.Cell(col, 13).ch);
    return text;
  };
  for (const char* shown : {" 10%", " 40%", " 70%"}) {
    ASSERT_TRUE(term.WaitFor([&] { return figure() == shown; }, std::chrono::seconds(120)))
        << shown << "\n" << term.ScreenText();
    if (std::string_view(shown) != " 70%") {
      ASSERT_EQ(write(gate, "go\n", 3), 3);
    }
  }
  term.Send(Encode(Terminal::kXterm, Key::kEsc));
  ASSERT_TRUE(term.WaitForText("Stop? (Y/N)")) << term.ScreenText();
  term.Send("y");
  ASSERT_TRUE(term.WaitForText("Stopped - left as it was", std::chrono::seconds(60))) << term.ScreenText();
  EXPECT_TRUE(test::ReadHostFile(archive) == before) << "the archive changed";
  EXPECT_FALSE(fs::exists(drive.path() / "PKZIP.END")) << "PKZIP was not stopped";
  term.Send("\r");
  ASSERT_TRUE(term.WaitForText("Press ANY KEY")) << term.ScreenText();
  term.Send("\r");
  ASSERT_TRUE(term.WaitFor([&] { return !term.Contains("Press ANY KEY"); })) << term.ScreenText();
  std::size_t left = 0;
  for (const auto& entry : fs::directory_iterator(Files())) {
    (void)entry;
    ++left;
  }
  EXPECT_EQ(left, 1u) << "work files left beside the archive";
  EXPECT_FALSE(fs::exists(drive.path() / "ZIPNAV.TMP"));
}

}  // namespace
}  // namespace zipnav::e2e
