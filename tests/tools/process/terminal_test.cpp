// zipnav-process on a terminal: the progress bar while it works, gone at the end; the
// description's CP437 as UTF-8 and its control bytes as glyphs.
#include <gtest/gtest.h>

#include "tests/e2e/harness.h"
#include "tests/support/headless.h"
#include "tests/support/shell.h"

namespace zipnav::e2e {
namespace {

namespace fs = std::filesystem;

class ProcessOnATerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("userc/DOS/ZIPNAV.SYS", " Checked\r\n");
    dir_.Write("userc/DOS/ZIPNAV.GRP", "");
    dir_.Write("src/FILE_ID.DIZ", "Art \xDB\xB2 \x1B[31mred\r\n");
    fs::create_directories(dir_.path() / "area");
    const test::ShellRun zip = test::RunShell("zip -q -X ../area/A000.ZIP FILE_ID.DIZ", dir_.path() / "src");
    ASSERT_EQ(zip.status, 0) << zip.out;
    for (int i = 1; i < 80; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "A%03d.ZIP", i);
      fs::copy_file(dir_.path() / "area/A000.ZIP", dir_.path() / "area" / name);
    }
  }

  Options Start(const std::string& command) const {
    return Options{{"/bin/sh", "-c", command},
                   {{"ZIPNAV_DRIVES", "C=" + (dir_.path() / "userc").string()},
                    {"TMPDIR", dir_.path().string()},
                    {"LC_ALL", "C.UTF-8"}},
                   dir_.path().string(),
                   100,
                   40};
  }

  std::string Process() const { return test::ShellQuote(std::string(ZIPNAV_BIN_DIR) + "/zipnav-process"); }

  test::TempDir dir_;
};

TEST_F(ProcessOnATerminal, BarShowsWhileItWorksAndIsGoneAtTheEnd) {
  // The reports go to a file; only the bar reaches the terminal.
  PtyTerminal term(Start(Process() + " --test -j 1 area > out.txt"));
  EXPECT_TRUE(term.WaitForText("[#", std::chrono::seconds(30))) << term.ScreenText();
  EXPECT_TRUE(term.Contains("/80")) << term.ScreenText();
  ASSERT_EQ(term.WaitExit(std::chrono::seconds(60)), 0);
  term.Drain();
  EXPECT_FALSE(term.Contains("/80")) << term.ScreenText();
  const test::ShellRun out = test::RunShell("cat out.txt", dir_.path());
  EXPECT_NE(out.out.find("A079.ZIP: clean\n"), std::string::npos) << out.out;
  EXPECT_EQ(out.out.find_first_of("\r\x1B"), std::string::npos) << out.out;
}

TEST_F(ProcessOnATerminal, DescriptionShowsCp437AsUtf8AndControlBytesAsGlyphs) {
  PtyTerminal term(Start(Process() + " --describe area/A000.ZIP; " + Process() +
                         " --describe --raw area/A000.ZIP"));
  ASSERT_EQ(term.WaitExit(std::chrono::seconds(30)), 0) << term.ScreenText();
  term.Drain();
  EXPECT_TRUE(term.Contains("    Art \u2588\u2593 \u2190[31mred")) << term.ScreenText();
  // Raw bytes, but never an escape sequence run by the terminal.
  EXPECT_TRUE(term.Contains("?[31mred")) << term.ScreenText();
}

}  // namespace
}  // namespace zipnav::e2e
