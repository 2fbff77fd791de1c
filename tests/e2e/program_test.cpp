// The real zipnav binary on a seeded drive C, in a pseudo-terminal and in tmux.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/dos/seed.h"
#include "tests/e2e/harness.h"
#include "tests/support/headless.h"

namespace zipnav::e2e {
namespace {

class RealProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(dos::SeedDriveC(drive_.path(), ZIPNAV_BIN_DIR, std::string(ZIPNAV_SOURCE_DIR) + "/data",
                                &error))
        << error;
    drive_.Write("FILES/FIRST.ZIP", "not really a zip");
    drive_.Write("FILES/NOTES.TXT", "plain text");
  }

  Options Start() const {
    return Options{{BinPath("zipnav"), "-n"},
                   {{"ZIPNAV_DRIVES", "C=" + drive_.path().string()}, {"ZIPNAV_SOUND", "off"}},
                   (drive_.path() / "FILES").string()};
  }

  test::TempDir drive_;
};

TEST_F(RealProgram, ShowsTheMainScreenAndLeavesOnEscThenY) {
  PtyTerminal term(Start());
  ASSERT_TRUE(term.WaitForText("Keyboard Reference.")) << term.ScreenText();
  ASSERT_TRUE(term.WaitForText("first.zip")) << term.ScreenText();
  // The panel header names the directory and the first mask, in bright white on black.
  EXPECT_NE(term.RowText(3).find("C:\\FILES\\*.ZIP"), std::string::npos) << term.ScreenText();
  // The key reference box: yellow on blue frame, bright white on blue heading.
  EXPECT_EQ(term.Cell(41, 3).ch, U'╔');
  EXPECT_EQ(term.Cell(41, 3).Attr(), 0x1E);
  EXPECT_EQ(term.Cell(49, 4).Attr(), 0x1F);
  // ".." first in bright cyan; the highlight bar on the first file, bright green on grey.
  EXPECT_EQ(term.Cell(7, 4).Attr(), 0x0B) << term.ScreenText();
  EXPECT_EQ(term.Cell(7, 5).Attr(), 0x7A) << term.ScreenText();

  term.Send(Encode(Terminal::kXterm, Key::kEsc));
  ASSERT_TRUE(term.WaitForText("Are You Sure (Y/N) ?")) << term.ScreenText();
  term.Send("y");
  EXPECT_EQ(term.WaitExit(), 0);
}

TEST(Tmux, SmokeRunShowsTheProgramAndQuits) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  test::TempDir drive;
  std::string error;
  ASSERT_TRUE(dos::SeedDriveC(drive.path(), ZIPNAV_BIN_DIR, std::string(ZIPNAV_SOURCE_DIR) + "/data", &error))
      << error;
  const std::string session = "zipnav-smoke-" + std::to_string(getpid());
  const std::string capture = (drive.path() / "screen.txt").string();
  const std::string start = "tmux -L " + session + " new-session -d -x 80 -y 25 -s s "
                            "\"ZIPNAV_SOUND=off ZIPNAV_DRIVES='C=" + drive.path().string() + "' " +
                            BinPath("zipnav") + " -n\"";
  ASSERT_EQ(std::system(start.c_str()), 0);
  std::string screen;
  for (int i = 0; i < 50 && screen.find("Keyboard Reference.") == std::string::npos; ++i) {
    usleep(100000);
    std::system(("tmux -L " + session + " capture-pane -p -t s > " + capture).c_str());
    std::ifstream in(capture);
    screen.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::system(("tmux -L " + session + " send-keys -t s Escape y").c_str());
  usleep(300000);
  std::system(("tmux -L " + session + " kill-server 2>/dev/null").c_str());
  EXPECT_NE(screen.find("QUiLLAR v1"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Keyboard Reference."), std::string::npos) << screen;
}

}  // namespace
}  // namespace zipnav::e2e
