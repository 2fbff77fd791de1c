// RunCommand, ClearTempDir and FileExists on the headless platform, running the real
// interpreter and DELTREE from drive C as the program does.
#include "program/runner.h"

#include <gtest/gtest.h>

#include <fstream>

#include "program/command_lines.h"
#include "tests/support/headless.h"

namespace zipnav {
namespace {

namespace fs = std::filesystem;
using test::Headless;

const fs::path kBin = ZIPNAV_BIN_DIR;

class RunnerTest : public ::testing::Test {
 protected:
  explicit RunnerTest(dos::Config config = {}) : headless_(std::move(config)), ui_(headless_.platform()) {
    fs::create_directories(C() / "DOS");
    fs::create_symlink(kBin / "command", C() / "COMMAND.COM");
    fs::create_symlink(kBin / "deltree", C() / "DOS" / "DELTREE.EXE");
  }
  fs::path C() const { return headless_.drive_c(); }
  void Write(const fs::path& relative, const std::string& text) {
    fs::create_directories((C() / relative).parent_path());
    std::ofstream(C() / relative) << text;
  }
  // Every child run ends in a repaint, or in a resume after a hand-over.
  int ChildRuns() const { return headless_.console.suspends + headless_.console.repaints; }

  Headless headless_;
  Ui ui_;
};

TEST_F(RunnerTest, RunsTheLineThroughTheInterpreterAndRepaintsAfterIt) {
  Write("FILE_ID.DIZ", "work file");
  EXPECT_EQ(RunCommand(ui_, EraseWorkFileLine()), 0);
  EXPECT_FALSE(fs::exists(C() / "FILE_ID.DIZ"));
  // A tool keeps the screen; only a program the user runs is handed the terminal.
  EXPECT_EQ(headless_.console.repaints, 1);
  EXPECT_EQ(headless_.console.suspends, 0);
  EXPECT_EQ(RunCommand(ui_, "C:\\NOSUCH.EXE > nul", TerminalUse::kHandOver), 0);
  EXPECT_EQ(headless_.console.suspends, 1);
  // The interpreter's own failure is not the runner's: it was started and ended.
  EXPECT_EQ(RunCommand(ui_, "C:\\NOSUCH.EXE > nul"), 0);
}

TEST_F(RunnerTest, ALineOver124CharactersIsNeverRunNorCut) {
  Write("FILE_ID.DIZ", "work file");
  const std::string line = "erase c:\\file_id.diz";
  const std::string too_long = line + std::string(kMaxCommandLine + 1 - line.size(), ' ');
  const Screen::Saved before = headless_.screen.SaveAll();

  EXPECT_THROW(RunCommand(ui_, too_long), test::ScriptExhausted);
  const std::string shown = test::ScreenText(headless_.screen);
  EXPECT_NE(shown.find("ERROR!"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Command Too Long!"), std::string::npos) << shown;

  headless_.screen.Restore(before);
  headless_.keyboard.Press(0x1C0D);
  EXPECT_EQ(RunCommand(ui_, too_long), kCommandTooLong);
  EXPECT_EQ(headless_.screen.SaveAll().cells, before.cells);  // the popup gave it all back
  EXPECT_TRUE(fs::exists(C() / "FILE_ID.DIZ"));
  EXPECT_EQ(ChildRuns(), 0);

  // Exactly 124 characters still runs.
  EXPECT_EQ(RunCommand(ui_, too_long.substr(0, kMaxCommandLine)), 0);
  EXPECT_FALSE(fs::exists(C() / "FILE_ID.DIZ"));
}

class NoComspecTest : public RunnerTest {
 protected:
  NoComspecTest() : RunnerTest(Without()) {}
  static dos::Config Without() {
    dos::Config config;
    config.comspec.clear();
    return config;
  }
};

TEST_F(NoComspecTest, WithoutComspecNothingRuns) {
  Write("FILE_ID.DIZ", "work file");
  EXPECT_EQ(RunCommand(ui_, EraseWorkFileLine()),
            static_cast<int16_t>(dos::Status::kFileNotFound));
  EXPECT_TRUE(fs::exists(C() / "FILE_ID.DIZ"));
  EXPECT_EQ(ChildRuns(), 0);
}

TEST_F(RunnerTest, ClearTempDirRemovesALeftoverTreeAndKeepsTheCurrentDirectory) {
  Write("ZIPNAV.TMP/A.TXT", "a");
  Write("ZIPNAV.TMP/SUB/B.TXT", "b");
  fs::create_directory(C() / "FILES");
  dos::Machine& dos = headless_.platform().dos;
  ASSERT_EQ(dos.ChangeDir("C:\\FILES"), dos::Status::kOk);
  ClearTempDir(ui_, "C:\\", "C:\\DOS\\DELTREE.EXE");
  EXPECT_FALSE(fs::exists(C() / "ZIPNAV.TMP"));
  EXPECT_EQ(dos.CurrentDir(), "C:\\FILES");
  EXPECT_EQ(ChildRuns(), 1);
}

TEST_F(RunnerTest, ClearTempDirRunsNothingWithoutTheDirectory) {
  ClearTempDir(ui_, "C:\\", "C:\\DOS\\DELTREE.EXE");
  Write("ZIPNAV.TMP", "a plain file of that name");
  ClearTempDir(ui_, "C:\\", "C:\\DOS\\DELTREE.EXE");
  EXPECT_EQ(ChildRuns(), 0);
  EXPECT_TRUE(fs::is_regular_file(C() / "ZIPNAV.TMP"));
  EXPECT_EQ(headless_.platform().dos.CurrentDir(), "C:\\");
}

TEST_F(RunnerTest, FileExistsOnlyForPlainFiles) {
  Write("FILES/ARC.ZIP", "zip");
  const dos::Machine& dos = headless_.platform().dos;
  struct Case {
    const char* path;
    bool expected;
  };
  const Case cases[] = {
      {"C:\\FILES\\ARC.ZIP", true}, {"c:\\files\\arc.zip", true}, {"C:\\FILES", false},
      {"C:\\", false},              {"", false},                  {"C:\\FILES\\NONE.ZIP", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FileExists(dos, c.path), c.expected) << c.path;
}

}  // namespace
}  // namespace zipnav
