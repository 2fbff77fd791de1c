// The real binary: Esc backs out of prompts, no key is swallowed after a question, the
// highlight stays on the entry a command worked on (in tmux), and a long F4 shows a moving
// percentage and stops on Esc, Y with the archive's bytes as they were (in a pty).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/headless.h"
#include "tests/support/shell.h"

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
    server_ = "zipnav-cancel-" + std::to_string(getpid());
    const std::string start = Tmux("new-session -d -x 80 -y 25 -s s \"cd '" +
                                   (drive_.path() / "FILES").string() +
                                   "' && ZIPNAV_SOUND=off ZIPNAV_DRIVES='C=" +
                                   drive_.path().string() + "' " + BinPath("zipnav") + " -n\"");
    ASSERT_EQ(std::system(start.c_str()), 0);
    ASSERT_TRUE(WaitFor("Keyboard Reference.")) << screen_;
  }
  void TearDown() override {
    if (!server_.empty()) std::system((Tmux("kill-server") + " 2>/dev/null").c_str());
  }

  std::string Tmux(const std::string& command) const { return "tmux -L " + server_ + " " + command; }
  // Keys by tmux's names ("Escape", "M-r", "IC" for Ins), each sent on its own.
  void Keys(std::initializer_list<std::string> keys) {
    for (const std::string& key : keys) {
      std::system((Tmux("send-keys -t s " + key)).c_str());
      usleep(150000);
    }
  }
  void Type(const std::string& text) { Keys({"-l " + text}); }
  bool WaitFor(const std::string& text, int tenths = 50) {
    for (int i = 0; i < tenths; ++i) {
      Capture();
      if (screen_.find(text) != std::string::npos) return true;
      usleep(100000);
    }
    return false;
  }
  bool WaitGone(const std::string& text, int tenths = 50) {
    for (int i = 0; i < tenths; ++i) {
      if (Capture().find(text) == std::string::npos) return true;
      usleep(100000);
    }
    return false;
  }
  const std::string& Capture() {
    const fs::path file = drive_.path() / "screen.txt";
    std::system((Tmux("capture-pane -p -t s") + " > '" + file.string() + "'").c_str());
    screen_ = test::ReadHostFile(file);
    return screen_;
  }
  fs::path Files() const { return drive_.path() / "FILES"; }
  // Del, then Y: which file the highlight stood on shows on the disk.
  void DeleteHighlighted() {
    Keys({"DC"});
    ASSERT_TRUE(WaitFor("Are You Sure (Y/N) ?")) << screen_;
    Keys({"y"});
    usleep(500000);
  }

  test::TempDir drive_;
  std::string server_;
  std::string screen_;
};

TEST_F(TmuxProgram, EscInTheRenameAndDirectoryPromptsChangesNothing) {
  Keys({"M-r"});
  ASSERT_TRUE(WaitFor("New File Name")) << screen_;
  Type("OTHER.ZIP");
  Keys({"Escape"});
  Keys({"IC"});
  ASSERT_TRUE(WaitFor("New Directory")) << screen_;
  Type("NEWDIR");
  Keys({"Escape"});
  usleep(300000);
  Capture();
  EXPECT_EQ(screen_.find("New Directory"), std::string::npos) << screen_;
  EXPECT_TRUE(fs::exists(Files() / "A.ZIP"));
  EXPECT_FALSE(fs::exists(Files() / "OTHER.ZIP"));
  EXPECT_FALSE(fs::exists(Files() / "NEWDIR"));
  EXPECT_EQ(std::distance(fs::directory_iterator(Files()), fs::directory_iterator()), 6);
}

TEST_F(TmuxProgram, EscInThePasswordShowsNoPopup) {
  Keys({"F9"});
  ASSERT_TRUE(WaitFor("Password")) << screen_;
  Type("secret");
  Keys({"Escape"});
  // The refusal's sweep alone would take four seconds before its popup.
  for (int i = 0; i < 6; ++i) {
    usleep(1000000);
    EXPECT_EQ(Capture().find("Access Denied"), std::string::npos) << screen_;
  }
  EXPECT_EQ(screen_.find("Password"), std::string::npos) << screen_;
}

TEST_F(TmuxProgram, AKeyTypedDuringTheRefusalsSweepLeavesAccessDeniedWaiting) {
  Keys({"F9"});
  ASSERT_TRUE(WaitFor("Password")) << screen_;
  Type("wrong");
  Keys({"Enter", "x"});  // typed while the four-second sweep plays
  ASSERT_TRUE(WaitFor("Access Denied", 80)) << screen_;
  usleep(500000);
  EXPECT_NE(Capture().find("Access Denied"), std::string::npos) << screen_;
  Keys({"Space"});
  usleep(300000);
  EXPECT_EQ(Capture().find("Access Denied"), std::string::npos) << screen_;
}

// N ends on the closing popup, which takes one key; the next moves the highlight.
TEST_F(TmuxProgram, AfterNoToMaximizeSelectionsAllDoneTakesOneKeyAndTheNextMoves) {
  Keys({"Space", "Down", "Space", "F4"});  // A and B marked, the highlight on B
  ASSERT_TRUE(WaitFor("Maximize Selections")) << screen_;
  Keys({"n"});
  ASSERT_TRUE(WaitFor("All Done! (Press a Key)")) << screen_;
  Keys({"Down"});  // closes it
  ASSERT_TRUE(WaitGone("All Done")) << screen_;
  Keys({"Down"});  // onto C
  Keys({"C-k", "C-h"});  // unmark all, so that Del acts on the highlight alone
  DeleteHighlighted();
  EXPECT_FALSE(fs::exists(Files() / "C.ZIP"));
  EXPECT_TRUE(fs::exists(Files() / "B.ZIP"));
  EXPECT_TRUE(fs::exists(Files() / "D.ZIP"));
}

TEST_F(TmuxProgram, AfterRenamingTheFifthFileTheHighlightIsOnItsNewName) {
  Keys({"Down", "Down", "Down", "Down", "M-r"});  // A, B, C, D, E: on E
  ASSERT_TRUE(WaitFor("New File Name")) << screen_;
  Type("NEWNAME.ZIP");
  Keys({"Enter"});
  ASSERT_TRUE(WaitFor("newname.zip")) << screen_;
  DeleteHighlighted();
  EXPECT_FALSE(fs::exists(Files() / "NEWNAME.ZIP"));
  for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP", "GAMES.ZIP"})
    EXPECT_TRUE(fs::exists(Files() / name)) << name;
}

// A seeded drive C whose C:\FILES holds BIG.ZIP: 40 MB of text in 20 stored members, so that
// every step of F4 takes a while.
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
  }
  fs::path Files() const { return drive.path() / "FILES"; }
  Options Start() const {
    return Options{{BinPath("zipnav"), "-n"},
                   {{"ZIPNAV_DRIVES", "C=" + drive.path().string()}, {"ZIPNAV_SOUND", "off"}},
                   Files().string()};
  }

  test::TempDir drive;
  const fs::path archive = drive.path() / "FILES" / "BIG.ZIP";
  std::string before;
};

// The children of a process, from /proc.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    if (!std::getline(stat, text)) continue;
    const size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 2));
    std::string state;
    pid_t ppid = 0;
    if (fields >> state >> ppid && ppid == parent && state != "Z")
      children.push_back(static_cast<pid_t>(std::stoi(entry.path().filename().string())));
  }
  return children;
}

TEST_F(LongRepack, KillingTheProgramEndsItsToolWhichLeavesNoWorkFile) {
  PtyTerminal term(Start());
  ASSERT_TRUE(term.WaitForText("big.zip")) << term.ScreenText();
  term.Send(Encode(Terminal::kXterm, Key::kF4));
  // The interpreter, which becomes the packer it runs.
  // The terminal is read meanwhile: a program whose output is not read blocks on its frames.
  pid_t tool = 0;
  for (int i = 0; i < 1500 && tool == 0; ++i) {
    for (pid_t child : ChildrenOf(term.pid())) {
      std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
      std::string name;
      if (std::getline(comm, name) && name == "PKZIP.EXE") tool = child;
    }
    if (tool == 0) term.Drain(std::chrono::milliseconds(20));
  }
  ASSERT_NE(tool, 0) << "PKZIP never ran\n" << term.ScreenText();
  kill(term.pid(), SIGKILL);
  bool ended = false;
  for (int i = 0; i < 300 && !ended; ++i) {
    ended = !test::Runs(tool);
    if (!ended) usleep(10000);
  }
  EXPECT_TRUE(ended) << "PKZIP ran on";
  EXPECT_TRUE(test::ReadHostFile(archive) == before) << "the archive changed";
  // The copy PKZIP was repacking (the program's own, removed at its next start) was left
  // as it was copied: the tool gave up instead of finishing its work.
  const fs::path copy = drive.path() / "ZIPNAV.$$$";
  if (fs::exists(copy)) {
    EXPECT_TRUE(test::ReadHostFile(copy) == before) << "PKZIP went on writing";
  }
  // PKZIP's work files live beside the archive it writes, the copy on drive C.
  for (const fs::path& folder : {Files(), drive.path()})
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}

TEST_F(LongRepack, ShowsAMovingPercentageAndStopsOnEscYWithTheBytesUnchanged) {
  PtyTerminal term(Start());
  ASSERT_TRUE(term.WaitForText("big.zip")) << term.ScreenText();
  term.Send(Encode(Terminal::kXterm, Key::kF4));
  // The figures the step lines show while the tools run.
  std::set<std::string> figures;
  auto look = [&] {
    for (int row = 11; row <= 13; ++row) {
      std::string figure;
      for (int col = 51; col <= 54; ++col) figure += static_cast<char>(term.Cell(col, row).ch);
      if (figure.ends_with("%")) figures.insert(std::to_string(row) + figure);
    }
    return figures.size() >= 3;
  };
  ASSERT_TRUE(term.WaitFor(look, std::chrono::seconds(30))) << term.ScreenText();
  term.Send(Encode(Terminal::kXterm, Key::kEsc));
  ASSERT_TRUE(term.WaitForText("Stop? (Y/N)")) << term.ScreenText();
  term.Send("y");
  ASSERT_TRUE(term.WaitForText("Stopped - left as it was", std::chrono::seconds(15))) << term.ScreenText();
  EXPECT_TRUE(test::ReadHostFile(archive) == before) << "the archive changed";
  term.Send("\r");
  ASSERT_TRUE(term.WaitForText("Press ANY KEY")) << term.ScreenText();
  term.Send("\r");
  term.Drain();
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
