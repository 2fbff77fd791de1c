// The description screen in the real binary under tmux, keys sent as tmux sends them: the
// sysop's own lines survive the ID-line toggle, leaving after an edit asks, Alt+letters type
// nothing, and a blank description is removed only after a question.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/session.h"
#include "tests/support/headless.h"
#include "tests/support/shell.h"

namespace zipnav::test {
namespace {

class Tmux {
 public:
  Tmux(const fs::path& drive, const fs::path& start_dir)
      : server_("zipnav-diz-" + std::to_string(getpid())), capture_(drive / "screen.txt") {
    const std::string program = "ZIPNAV_SOUND=off ZIPNAV_DRIVES='C=" + drive.string() + "' " +
                                std::string(ZIPNAV_BIN_DIR) + "/zipnav -n";
    started_ = Tmux::Run("new-session -d -x 80 -y 25 -s s -c " + ShellQuote(start_dir.string()) +
                         " " + ShellQuote(program));
  }
  ~Tmux() { Run("kill-server 2>/dev/null"); }

  bool started() const { return started_; }
  // tmux key names ("F7", "Escape", "M-a"), each sent alone: a lone Escape followed at once
  // by another key would be Alt+key.
  void Keys(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      Run("send-keys -t s " + name);
      usleep(name == "Escape" ? 150000 : 40000);
    }
  }
  void Type(const std::string& text) {
    Run("send-keys -t s -l " + ShellQuote(text));
    usleep(40000);
  }
  // The screen's 25 rows once text shows (or after five seconds without it).
  std::vector<std::string> WaitFor(const std::string& text) {
    std::vector<std::string> rows;
    for (int i = 0; i < 50; ++i) {
      rows = Capture();
      for (const std::string& row : rows)
        if (row.find(text) != std::string::npos) return rows;
      usleep(100000);
    }
    return rows;
  }
  // Row r (1-based) of the text area, columns 6 to 51, trailing blanks removed.
  static std::string Area(const std::vector<std::string>& rows, int r) {
    if (static_cast<size_t>(r) > rows.size()) return "?";
    std::u32string wide = Decode(rows[static_cast<size_t>(r) - 1]);
    std::string text;
    for (size_t i = 5; i < wide.size() && i < 51; ++i)
      text += wide[i] < 0x80 ? static_cast<char>(wide[i]) : '#';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

 private:
  bool Run(const std::string& command) const {
    return std::system(("tmux -L " + server_ + " " + command).c_str()) == 0;
  }
  std::vector<std::string> Capture() const {
    Run("capture-pane -p -t s > " + ShellQuote(capture_.string()));
    std::ifstream in(capture_);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
  }
  // UTF-8 to code points, so that columns count characters.
  static std::u32string Decode(const std::string& text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
      const auto byte = static_cast<unsigned char>(text[i]);
      const int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
      char32_t ch = extra ? byte & (0x3F >> extra) : byte;
      for (int k = 1; k <= extra && i + k < text.size(); ++k)
        ch = ch << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      out += ch;
      i += static_cast<size_t>(extra) + 1;
    }
    return out;
  }

  std::string server_;
  fs::path capture_;
  bool started_ = false;
};

std::string Joined(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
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

  Tmux tmux(drive.path(), files);
  ASSERT_TRUE(tmux.started());
  ASSERT_NE(Joined(tmux.WaitFor("demo.zip")).find("demo.zip"), std::string::npos);
  tmux.Keys({"Enter"});
  ASSERT_NE(Joined(tmux.WaitFor("[DEMO.ZIP]")).find("Old text"), std::string::npos);

  // A logo, then a typed line under it with Alt+A in the middle of the typing.
  tmux.Keys({"F4"});
  tmux.WaitFor("1. Small");
  tmux.Keys({"Enter", "F5", "Down", "Down"});
  tmux.Type("Typed");
  tmux.Keys({"M-a"});
  tmux.Type(" line");
  tmux.Keys({"Escape"});
  std::vector<std::string> before = tmux.WaitFor("Typed");
  EXPECT_EQ(Tmux::Area(before, 6), "Logo one") << Joined(before);
  EXPECT_EQ(Tmux::Area(before, 7), "Logo two");
  EXPECT_EQ(Tmux::Area(before, 8), "Typed line") << "Alt+A typed nothing";

  tmux.Keys({"F7"});
  const std::vector<std::string> shown = tmux.WaitFor("Checked by Zed");
  EXPECT_EQ(Tmux::Area(shown, 8), "Typed line") << Joined(shown);
  EXPECT_EQ(Tmux::Area(shown, 9), "Checked by Zed");
  tmux.Keys({"F7"});
  usleep(200000);
  const std::vector<std::string> back = tmux.WaitFor("Typed line");
  for (int row = 6; row <= 22; ++row)
    EXPECT_EQ(Tmux::Area(back, row), Tmux::Area(before, row)) << "row " << row << "\n" << Joined(back);

  // Leaving after the edit asks; Esc there stays.
  tmux.Keys({"Escape"});
  EXPECT_NE(Joined(tmux.WaitFor("Save changes (Y/N)?")).find("Save changes (Y/N)?"),
            std::string::npos);
  tmux.Keys({"Escape"});
  usleep(200000);
  const std::vector<std::string> stayed = tmux.WaitFor("[DEMO.ZIP]");
  EXPECT_EQ(Joined(stayed).find("Save changes"), std::string::npos) << Joined(stayed);
  EXPECT_EQ(Tmux::Area(stayed, 8), "Typed line");

  // A blank area: F9 asks before the member goes.
  tmux.Keys({"F5", "F3", "F3", "F3", "Escape", "F9"});
  const std::vector<std::string> asked = tmux.WaitFor("Remove FILE_ID.DIZ");
  EXPECT_NE(Joined(asked).find("Remove FILE_ID.DIZ from the archive (Y/N)?"), std::string::npos)
      << Joined(asked);
  EXPECT_EQ(RunShell("unzip -Z1 DEMO.ZIP", files).out, "FILE_ID.DIZ\nREADME.TXT\n");
  tmux.Keys({"y"});
  EXPECT_NE(Joined(tmux.WaitFor("FILE_ID Removed!!")).find("FILE_ID Removed!!"), std::string::npos);
  EXPECT_EQ(RunShell("unzip -Z1 DEMO.ZIP", files).out, "README.TXT\n");
  EXPECT_EQ(RunShell("unzip -tq DEMO.ZIP", files).status, 0);
  tmux.Keys({"Enter", "Escape"});
  EXPECT_NE(Joined(tmux.WaitFor("Keyboard Reference.")).find("Keyboard Reference."),
            std::string::npos);
  tmux.Keys({"Escape", "y"});
}

}  // namespace
}  // namespace zipnav::test
