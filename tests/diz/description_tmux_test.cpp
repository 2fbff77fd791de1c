// The description screen in the real binary under tmux, keys sent as tmux sends them: the
// sysop's own lines survive the ID-line toggle, leaving after an edit asks, Alt+letters type
// nothing, and a blank description is removed only after a question.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/session.h"
#include "tests/support/headless.h"
#include "tests/support/shell.h"
#include "tests/support/tmux.h"

namespace zipnav::test {
namespace {

// Row r (1-based) of the text area, columns 6 to 51, trailing blanks removed.
std::string Area(const std::vector<std::string>& rows, int r) {
  if (static_cast<size_t>(r) > rows.size()) return "?";
  // UTF-8 to code points, so that columns count characters.
  std::u32string wide;
  const std::string& row = rows[static_cast<size_t>(r) - 1];
  for (size_t i = 0; i < row.size();) {
    const auto byte = static_cast<unsigned char>(row[i]);
    const int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
    char32_t ch = extra ? byte & (0x3F >> extra) : byte;
    for (int k = 1; k <= extra && i + k < row.size(); ++k)
      ch = ch << 6 | (static_cast<unsigned char>(row[i + k]) & 0x3F);
    wide += ch;
    i += static_cast<size_t>(extra) + 1;
  }
  std::string text;
  for (size_t i = 5; i < wide.size() && i < 51; ++i)
    text += wide[i] < 0x80 ? static_cast<char>(wide[i]) : '#';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(DescriptionInTmux, TheSysopsLinesSurviveAndNothingIsLostUnasked) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  TempDir drive;
  ASSERT_TRUE(test::SeedBuiltDriveC(drive.path()));
  WriteFile(drive.path() / "DOS" / "ZIPNAV.GRP", "*\r\nSmall\r\nLogo one\r\nLogo two\r\n#\r\n");
  WriteFile(drive.path() / "DOS" / "ZIPNAV.SYS", "Checked by Zed\r\n");
  const fs::path files = drive.path() / "FILES";
  fs::create_directories(files / "SRC");
  WriteFile(files / "SRC" / "FILE_ID.DIZ", "Old text\r\n");
  WriteFile(files / "SRC" / "README.TXT", "read me");
  ASSERT_EQ(RunShell("cd SRC && zip -q ../DEMO.ZIP FILE_ID.DIZ README.TXT && cd .. && rm -r SRC",
                     files).status, 0);

  TmuxPane tmux(files, "ZIPNAV_SOUND=off ZIPNAV_DRIVES='C=" + drive.path().string() + "' " +
                          std::string(ZIPNAV_BIN_DIR) + "/zipnav -n");
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.WaitFor("demo.zip")) << tmux.screen();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("[DEMO.ZIP]")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("Old text"), std::string::npos) << tmux.screen();

  // A logo, then a typed line under it with Alt+A in the middle of the typing. Each Escape
  // is followed by a key only once the pane has shown what it did.
  tmux.Keys({"F4"});
  ASSERT_TRUE(tmux.WaitFor("1. Small")) << tmux.screen();
  tmux.Keys({"Enter", "F5", "Down", "Down"});
  tmux.Type("Typed");
  tmux.Keys({"M-a"});
  tmux.Type(" line");
  ASSERT_TRUE(tmux.WaitFor("Typed line")) << tmux.screen();
  tmux.KeysOneByOne({"Escape"});
  const std::vector<std::string> before = tmux.Rows();
  EXPECT_EQ(Area(before, 6), "Logo one") << tmux.screen();
  EXPECT_EQ(Area(before, 7), "Logo two");
  EXPECT_EQ(Area(before, 8), "Typed line") << "Alt+A typed nothing";

  // The ID line goes into the text under the sysop's lines, and out again.
  auto id_line_in_text = [](bool in) {
    return [in](const std::vector<std::string>& rows) { return (Area(rows, 9) == "Checked by Zed") == in; };
  };
  tmux.Keys({"F7"});
  ASSERT_TRUE(tmux.WaitUntil(id_line_in_text(true))) << tmux.screen();
  const std::vector<std::string> shown = tmux.Rows();
  EXPECT_EQ(Area(shown, 8), "Typed line") << tmux.screen();
  tmux.Keys({"F7"});
  ASSERT_TRUE(tmux.WaitUntil(id_line_in_text(false))) << tmux.screen();
  const std::vector<std::string> back = tmux.Rows();
  for (int row = 6; row <= 22; ++row)
    EXPECT_EQ(Area(back, row), Area(before, row)) << "row " << row << "\n" << tmux.screen();

  // Leaving after the edit asks; Esc there stays.
  tmux.Keys({"Escape"});
  EXPECT_TRUE(tmux.WaitFor("Save changes (Y/N)?")) << tmux.screen();
  tmux.Keys({"Escape"});
  EXPECT_TRUE(tmux.WaitGone("Save changes")) << tmux.screen();
  const std::vector<std::string> stayed = tmux.Rows();
  EXPECT_NE(tmux.screen().find("[DEMO.ZIP]"), std::string::npos) << tmux.screen();
  EXPECT_EQ(Area(stayed, 8), "Typed line");

  // A blank area: F9 asks before the member goes.
  tmux.KeysOneByOne({"F5", "F3", "F3", "F3", "Escape"});
  tmux.Keys({"F9"});
  EXPECT_TRUE(tmux.WaitFor("Remove FILE_ID.DIZ from the archive (Y/N)?")) << tmux.screen();
  EXPECT_EQ(RunShell("unzip -Z1 DEMO.ZIP", files).out, "FILE_ID.DIZ\nREADME.TXT\n");
  tmux.Keys({"y"});
  EXPECT_TRUE(tmux.WaitFor("FILE_ID Removed!!")) << tmux.screen();
  EXPECT_EQ(RunShell("unzip -Z1 DEMO.ZIP", files).out, "README.TXT\n");
  EXPECT_EQ(RunShell("unzip -tq DEMO.ZIP", files).status, 0);
  tmux.Keys({"Enter", "Escape"});
  EXPECT_TRUE(tmux.WaitFor("Keyboard Reference.")) << tmux.screen();
  tmux.KeysOneByOne({"Escape"});
  tmux.Keys({"y"});
}

}  // namespace
}  // namespace zipnav::test
