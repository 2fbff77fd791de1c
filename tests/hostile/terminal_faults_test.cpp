// The real program in a pseudo-terminal, under faults: killed by SIGHUP in the middle of an
// operation, started twice on one drive C, resized under a popup, fed garbage and cut
// escape sequences, and left by its terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/e2e/harness.h"
#include "tests/support/headless.h"

namespace zipnav::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::SeedBuiltDriveC(drive_.path()));
    drive_.Write("FILES/SRC/README.TXT", "read me first\r\n");
    drive_.Write("FILES/SRC/FILE_ID.DIZ", "a description\r\n");
    ASSERT_EQ(std::system(("cd '" + (drive_.path() / "FILES" / "SRC").string() +
                           "' && zip -q ../TEXTS.ZIP README.TXT FILE_ID.DIZ").c_str()), 0);
  }

  Options Start() const {
    return Options{{BinPath("zipnav"), "-n"},
                   {{"ZIPNAV_DRIVES", "C=" + drive_.path().string()}, {"ZIPNAV_SOUND", "off"}},
                   (drive_.path() / "FILES").string()};
  }

  static bool AtMainScreen(PtyTerminal& term) {
    return term.WaitForText("Keyboard Reference.") && term.WaitForText("texts.zip");
  }

  // The rows that differ, for a readable failure.
  static std::string Changes(const std::vector<std::string>& before,
                             const std::vector<std::string>& after) {
    std::string out;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
      if (before[i] != after[i])
        out += "row " + std::to_string(i + 1) + ":\n  " + before[i] + "\n  " + after[i] + "\n";
    return out;
  }

  static std::vector<std::string> Rows(const PtyTerminal& term) {
    std::vector<std::string> rows;
    for (int row = 1; row <= 25; ++row) rows.push_back(term.RowText(row));
    return rows;
  }

  test::TempDir drive_;
};

TEST_F(Program, SighupMidOperationGivesTheTerminalBackAndTheNextStartTidiesUp) {
  const fs::path temp = drive_.path() / "ZIPNAV.TMP";
  {
    PtyTerminal term(Start());
    ASSERT_TRUE(AtMainScreen(term)) << term.ScreenText();
    // Alt+V: the archive's text files extracted into c:\zipnav.tmp and listed there.
    term.Send(AltChar('v'));
    ASSERT_TRUE(term.WaitForText("readme.txt")) << term.ScreenText();
    ASSERT_TRUE(fs::is_directory(temp));
    kill(term.pid(), SIGHUP);
    EXPECT_EQ(term.WaitExit(), 128 + SIGHUP);
    term.Drain();
    // The full screen is left: the terminal shows its own (empty) screen and its cursor.
    EXPECT_FALSE(term.Contains("Keyboard Reference.")) << term.ScreenText();
    EXPECT_TRUE(term.CursorVisible());
  }
  EXPECT_TRUE(fs::is_directory(temp)) << "the operation was cut short; its directory stays";
  PtyTerminal term(Start());
  ASSERT_TRUE(AtMainScreen(term)) << term.ScreenText();
  EXPECT_FALSE(fs::exists(temp)) << "the leftover c:\\zipnav.tmp was not removed at start";
  term.Send(Encode(Terminal::kXterm, Key::kEsc));
  ASSERT_TRUE(term.WaitForText("Are You Sure (Y/N) ?"));
  term.Send("y");
  EXPECT_EQ(term.WaitExit(), 0);
}

TEST_F(Program, ASecondInstanceIsRefusedWhileTheFirstWorksOn) {
  PtyTerminal first(Start());
  ASSERT_TRUE(AtMainScreen(first)) << first.ScreenText();
  {
    PtyTerminal second(Start());
    const std::optional<int> code = second.WaitExit();
    ASSERT_TRUE(code.has_value()) << second.ScreenText();
    EXPECT_EQ(*code, 1);
    second.Drain();
    EXPECT_TRUE(second.Contains("already running")) << second.ScreenText();
    EXPECT_FALSE(second.Contains("Keyboard Reference."));
  }
  // The first neither noticed nor lost its lock: it answers, and a third is refused too.
  first.Send(Encode(Terminal::kXterm, Key::kEsc));
  ASSERT_TRUE(first.WaitForText("Are You Sure (Y/N) ?")) << first.ScreenText();
  {
    PtyTerminal third(Start());
    EXPECT_EQ(third.WaitExit(), 1);
    third.Drain();
    EXPECT_TRUE(third.Contains("already running")) << third.ScreenText();
  }
  first.Send("y");
  EXPECT_EQ(first.WaitExit(), 0);
  // Once it has ended, the drive is free again.
  PtyTerminal after(Start());
  ASSERT_TRUE(AtMainScreen(after)) << after.ScreenText();
  after.Send(Encode(Terminal::kXterm, Key::kEsc));
  ASSERT_TRUE(after.WaitForText("Are You Sure (Y/N) ?"));
  after.Send("y");
  EXPECT_EQ(after.WaitExit(), 0);
}

TEST_F(Program, ResizedSmallAndBackUnderAPopupComesBackWhole) {
  PtyTerminal term(Start());
  ASSERT_TRUE(AtMainScreen(term)) << term.ScreenText();
  term.Drain();
  const std::vector<std::string> main_screen = Rows(term);
  term.Send(Encode(Terminal::kXterm, Key::kEsc));
  ASSERT_TRUE(term.WaitForText("Are You Sure (Y/N) ?"));
  term.Drain();
  const std::vector<std::string> with_popup = Rows(term);

  term.Resize(40, 10);
  ASSERT_TRUE(term.WaitForText("80x23 or more")) << term.ScreenText();
  term.Resize(80, 25);
  ASSERT_TRUE(term.WaitFor([&] { return Rows(term) == with_popup; })) << Changes(with_popup, Rows(term));
  // The popup still waits for its answer, and gives back the screen it covered.
  term.Send("n");
  ASSERT_TRUE(term.WaitFor([&] { return Rows(term) == main_screen; })) << Changes(main_screen, Rows(term));
  term.Send(Encode(Terminal::kXterm, Key::kEsc));
  ASSERT_TRUE(term.WaitForText("Are You Sure (Y/N) ?"));
  term.Send("y");
  EXPECT_EQ(term.WaitExit(), 0);
}

TEST_F(Program, GarbageAndCutSequencesChangeNothing) {
  PtyTerminal term(Start());
  ASSERT_TRUE(AtMainScreen(term)) << term.ScreenText();
  term.Drain();
  const std::vector<std::string> before = Rows(term);
  // Bytes no key is made of: stray UTF-8 continuation bytes and bytes UTF-8 never uses,
  // terminal replies, mouse reports, unknown and cut-off sequences (each cut by a pause).
  std::string stray;
  for (int i = 0; i < 4096; ++i) stray += static_cast<char>(i % 2 ? 0x80 + i % 64 : 0xF8 + i % 8);
  const std::vector<std::string> garbage = {
      stray,
      "\x1b[?1;2c", "\x1b[12;40R", "\x1b[<0;12;5M", "\x1b[<0;12;5m",
      "\x1b[99~", "\x1b[1;99Z", "\x1b[5;3;2;1;0;9;8;7;6q", "\x1b]11;rgb:0000/0000/0000\x07",
      "\x1b[27;5", "\x1b[1;", "\x1b[<", "\xe2\x94", "\xf0\x9f\x98",
  };
  for (const std::string& bytes : garbage) {
    term.Send(bytes);
    term.Drain(60ms);
  }
  term.Drain(300ms);
  EXPECT_TRUE(Rows(term) == before) << Changes(before, Rows(term));
  // And the keyboard still works.
  term.Send(Encode(Terminal::kXterm, Key::kEsc));
  ASSERT_TRUE(term.WaitForText("Are You Sure (Y/N) ?")) << term.ScreenText();
  term.Send("y");
  EXPECT_EQ(term.WaitExit(), 0);
}

// The program on a bare pseudo-terminal, for what the harness cannot do: look at the tty's
// modes after the program has gone, or close the terminal under it.
class BarePty {
 public:
  BarePty(const fs::path& drive_c) {
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      setenv("ZIPNAV_DRIVES", ("C=" + drive_c.string()).c_str(), 1);
      setenv("ZIPNAV_SOUND", "off", 1);
      setenv("TERM", "xterm-256color", 1);
      if (chdir((drive_c / "FILES").c_str()) != 0) _exit(126);
      const std::string program = BinPath("zipnav");
      execl(program.c_str(), program.c_str(), "-n", static_cast<char*>(nullptr));
      _exit(127);
    }
    struct winsize size {};
    size.ws_col = 80;
    size.ws_row = 25;
    ioctl(master_, TIOCSWINSZ, &size);
  }
  ~BarePty() {
    if (master_ >= 0) close(master_);
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  int master() const { return master_; }
  void Send(std::string_view bytes) const { (void)!write(master_, bytes.data(), bytes.size()); }
  void CloseTerminal() {
    close(master_);
    master_ = -1;
  }
  // Reads until text has been written (raw, escape sequences and all) or 10 s pass.
  bool WaitForOutput(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    char buffer[4096];
    while (output_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 100) <= 0) continue;
      ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) return false;
      output_.append(buffer, static_cast<size_t>(got));
    }
    return true;
  }
  // The child's wait status once it has ended, within a minute; nullopt if it has not.
  std::optional<int> WaitEnd() {
    int status = 0;
    for (int i = 0; i < 1200; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
};

TEST_F(Program, SighupLeavesTheTtyInItsNormalModes) {
  BarePty pty(drive_.path());
  ASSERT_TRUE(pty.WaitForOutput("Keyboard Reference."));
  pty.Send(AltChar('v'));
  ASSERT_TRUE(pty.WaitForOutput("readme.txt"));
  termios modes {};
  ASSERT_EQ(tcgetattr(pty.master(), &modes), 0);
  ASSERT_FALSE(modes.c_lflag & ICANON) << "the tty's modes are not seen from here";
  kill(pty.pid(), SIGHUP);
  ASSERT_TRUE(pty.WaitEnd().has_value());
  ASSERT_EQ(tcgetattr(pty.master(), &modes), 0);
  EXPECT_TRUE(modes.c_lflag & ICANON) << "left in raw mode";
  EXPECT_TRUE(modes.c_lflag & ECHO) << "left without echo";
  EXPECT_TRUE(modes.c_lflag & ISIG);
}

// A terminal that goes away (the window closed, the line dropped): the program ends by
// itself, in bounded time, and frees drive C for the next start.
TEST_F(Program, EndsWhenItsTerminalCloses) {
  for (bool in_popup : {false, true}) {
    SCOPED_TRACE(in_popup ? "in a popup" : "at the main screen");
    BarePty pty(drive_.path());
    ASSERT_TRUE(pty.WaitForOutput("Keyboard Reference."));
    if (in_popup) {
      pty.Send("\x1b");
      ASSERT_TRUE(pty.WaitForOutput("Sure"));
    }
    pty.CloseTerminal();
    const std::optional<int> status = pty.WaitEnd();
    ASSERT_TRUE(status.has_value()) << "still running 10 s after its terminal closed";
    EXPECT_TRUE(WIFEXITED(*status) || (WIFSIGNALED(*status) && WTERMSIG(*status) == SIGHUP))
        << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
  }
  PtyTerminal term(Start());
  ASSERT_TRUE(AtMainScreen(term)) << "drive C still locked: " << term.ScreenText();
  term.Send(Encode(Terminal::kXterm, Key::kEsc));
  ASSERT_TRUE(term.WaitForText("Are You Sure (Y/N) ?"));
  term.Send("y");
  EXPECT_EQ(term.WaitExit(), 0);
}

}  // namespace
}  // namespace zipnav::e2e
