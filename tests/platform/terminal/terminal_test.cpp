// The terminal over a real pseudo-terminal: modes taken and given back, frames, child
// hand-over, resizing, signals, and keys read from the tty.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <thread>

#include "platform/keyboard/terminal_keyboard.h"
#include "platform/screen/terminal.h"
#include "tests/support/shell.h"

namespace zipnav {
namespace {

// Before the terminal has answered: alternate screen, no autowrap, kitty's flag, the mouse.
constexpr std::string_view kTake = "\x1b[?1049h\x1b[?7l\x1b[>1u\x1b[?1000h\x1b[?1006h";
// The questions of the first take: kitty flags, the cursor shape, whether 24-bit colour is
// taken (a probe colour and the pen asked back, then the terminal's name), device attributes.
constexpr std::string_view kQueries =
    "\x1b[?u\x1bP$q q\x1b\\\x1b[0;38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m\x1b[>0q\x1b[c";
constexpr std::string_view kGiveBack = "\x1b[<u\x1b[?1006l\x1b[?1000l\x1b[?7h\x1b[0m\x1b[?25h\x1b[?1049l";

// The same after the program has shown its cursor: the terminal's default shape back.
constexpr std::string_view kGiveBackAfterShape =
    "\x1b[<u\x1b[?1006l\x1b[?1000l\x1b[?7h\x1b[0m\x1b[?25h\x1b[0 q\x1b[?1049l";

class Pty {
 public:
  explicit Pty(int cols = 80, int rows = 25) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(cols);
    size.ws_row = static_cast<unsigned short>(rows);
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    tcgetattr(slave_, &cooked_);
  }
  ~Pty() {
    close(master_);
    close(slave_);
  }
  int slave() const { return slave_; }
  // What the program wrote, once it has been quiet for a moment.
  std::string Output() {
    std::string out;
    pollfd fd{master_, POLLIN, 0};
    char chunk[4096];
    while (poll(&fd, 1, 100) > 0) {
      const ssize_t n = read(master_, chunk, sizeof chunk);
      if (n <= 0) break;
      out.append(chunk, static_cast<size_t>(n));
    }
    return out;
  }
  void Type(std::string_view bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  void Resize(int cols, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(cols);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  bool Raw() const {
    termios now{};
    tcgetattr(slave_, &now);
    return !(now.c_lflag & (ICANON | ECHO | ISIG)) && !(now.c_iflag & (IXON | ICRNL));
  }
  bool Cooked() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now.c_lflag == cooked_.c_lflag && now.c_iflag == cooked_.c_iflag && now.c_oflag == cooked_.c_oflag;
  }

 private:
  int master_ = -1, slave_ = -1;
  termios cooked_{};
};

struct Session {
  Pty pty;
  Screen screen;
  Terminal terminal;
  explicit Session(int cols = 80, int rows = 25, const TerminalOptions& options = {})
      : pty(cols, rows), terminal(screen, pty.slave(), pty.slave(), options) {
    screen.Fill(Rect{}, Cell{0xB1, 0x78});
    screen.SetCursorShape(CursorShape::Hidden);
  }
};

TEST(Terminal, TakesTheModesAndGivesThemBackInReverseOrder) {
  Session s;
  s.terminal.EnterFullScreen();
  EXPECT_EQ(s.pty.Output(), std::string(kTake) + std::string(kQueries));
  EXPECT_TRUE(s.pty.Raw());
  s.terminal.LeaveFullScreen();
  EXPECT_EQ(s.pty.Output(), kGiveBack);
  EXPECT_TRUE(s.pty.Cooked());
}

// What the terminal answers decides what else it is sent: modifyOtherKeys only where the
// kitty protocol is not answered, the cursor shape given back only after one was set.
TEST(Terminal, ModesFollowTheTerminalsAnswers) {
  struct Case {
    const char* terminal;
    std::string answers;
    bool cursor_shown;
    std::string after_answers, give_back;
  };
  const std::string reset = "\x1b[?7h\x1b[0m\x1b[?25h";
  const Case cases[] = {
      {"xterm: no kitty answer, its cursor shape told", "\x1bP1$r2 q\x1b\\\x1b[?64;1;2c", true,
       "\x1b[>4;2m", "\x1b[<u\x1b[>4;0m\x1b[?1006l\x1b[?1000l" + reset + "\x1b[2 q\x1b[?1049l"},
      {"kitty: flags answered, never modifyOtherKeys", "\x1b[?0u\x1bP1$r1 q\x1b\\\x1b[?62;c", true, "",
       "\x1b[<u\x1b[?1006l\x1b[?1000l" + reset + "\x1b[1 q\x1b[?1049l"},
      {"rxvt-unicode: no shape told, none set, none reset", "\x1b[?1;2c", false, "\x1b[>4;2m",
       "\x1b[<u\x1b[>4;0m\x1b[?1006l\x1b[?1000l" + reset + "\x1b[?1049l"},
      {"a terminal that says no shape: its default back", "\x1bP0$r\x1b\\\x1b[?1;2c", true, "\x1b[>4;2m",
       "\x1b[<u\x1b[>4;0m\x1b[?1006l\x1b[?1000l" + reset + "\x1b[0 q\x1b[?1049l"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal);
    Session s;
    TerminalKeyboard keyboard(s.terminal);
    s.terminal.EnterFullScreen();
    s.terminal.Present();
    s.pty.Output();
    s.pty.Type(c.answers + "x");
    EXPECT_EQ(keyboard.ReadKey(), 0x2D78);  // the answers are no keys
    EXPECT_EQ(s.pty.Output(), c.after_answers);
    if (c.cursor_shown) {
      s.screen.SetCursorShape(CursorShape::Normal);
      s.terminal.Present();
    }
    s.pty.Output();
    s.terminal.LeaveFullScreen();
    EXPECT_EQ(s.pty.Output(), c.give_back);
  }
}

// The pen asked back with the probe colour, or the name the terminal gives: exact VGA
// colours once either says 24-bit colour is taken; the terminal's palette otherwise.
TEST(Terminal, TheTerminalsAnswersDecideOnDirectColour) {
  const struct {
    const char* terminal;
    std::string answers;
    bool direct;
  } cases[] = {
      {"libvterm keeps the probe", "\x1bP1$r38:2:1:2:3m\x1b\\\x1b[?1;2c", true},
      {"xterm with direct colour", "\x1bP1$r0;38:2::1:2:3m\x1b\\\x1bP>|XTerm(390)\x1b\\\x1b[?64;1;2c", true},
      {"xterm named, the pen not told", "\x1bP0$rm\x1b\\\x1bP>|XTerm(379)\x1b\\\x1b[?64;1;2c", true},
      {"an xterm before direct colour", "\x1bP1$r0;38;5;16m\x1b\\\x1bP>|XTerm(330)\x1b\\\x1b[?64c", false},
      {"the probe turned into a palette colour", "\x1bP1$r0;38;5;16m\x1b\\\x1b[?62c", false},
      {"tmux: the terminal outside unknown", "\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2c", false},
      {"no answer but the device attributes", "\x1b[?1;2c", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.terminal);
    Session s;
    TerminalKeyboard keyboard(s.terminal);
    s.terminal.EnterFullScreen();
    s.terminal.Present();
    EXPECT_EQ(s.pty.Output().find("38;2;170"), std::string::npos);
    s.pty.Type(c.answers + "x");
    EXPECT_EQ(keyboard.ReadKey(), 0x2D78);  // the answers are no keys
    const std::string frame = s.pty.Output();
    // The screen's 0x78 cells: dark grey on light grey, as VGA RGB or as palette numbers.
    EXPECT_EQ(frame.find("38;2;85;85;85;48;2;170;170;170") != std::string::npos, c.direct) << frame.substr(0, 60);
    s.terminal.LeaveFullScreen();
  }
}

// The Linux console gets only what console_codes(4) lists: no alternate screen, no DCS
// query, no kitty or modifyOtherKeys request, the X10 mouse, its own cursor sizes.
TEST(Terminal, TheLinuxConsoleIsSentOnlyWhatItSpeaks) {
  Session s(80, 25, {.linux_console = true});
  TerminalKeyboard keyboard(s.terminal);
  s.terminal.EnterFullScreen();
  EXPECT_EQ(s.pty.Output(), "\x1b[?7l\x1b[?1000h");
  s.screen.SetCursor(5, 5);
  s.screen.SetCursorShape(CursorShape::Normal);
  s.terminal.Present();
  const std::string frame = s.pty.Output();
  EXPECT_NE(frame.find("\x1b[?2c"), std::string::npos);
  EXPECT_EQ(frame.find(" q"), std::string::npos);
  EXPECT_EQ(frame.find("38;2"), std::string::npos);
  s.screen.SetCursorShape(CursorShape::Block);
  s.terminal.Present();
  EXPECT_EQ(s.pty.Output(), "\x1b[?6c");
  s.pty.Type("\x1b[?6cx");  // the console's device attributes, had anyone asked
  EXPECT_EQ(keyboard.ReadKey(), 0x2D78);
  EXPECT_EQ(s.pty.Output(), "");
  s.terminal.LeaveFullScreen();
  EXPECT_EQ(s.pty.Output(), "\x1b[?1000l\x1b[?7h\x1b[0m\x1b[?25h\x1b[?0c");
}

TEST(Terminal, MouseOffLeavesTheMouseToTheTerminal) {
  Session s(80, 25, {.mouse = false});
  s.terminal.EnterFullScreen();
  EXPECT_EQ(s.pty.Output(), "\x1b[?1049h\x1b[?7l\x1b[>1u" + std::string(kQueries));
  s.terminal.LeaveFullScreen();
  EXPECT_EQ(s.pty.Output(), "\x1b[<u\x1b[?7h\x1b[0m\x1b[?25h\x1b[?1049l");
}

TEST(Terminal, PresentSendsTheFrameOnceAndThenOnlyChanges) {
  Session s;
  s.terminal.EnterFullScreen();
  s.pty.Output();
  s.terminal.Present();
  const std::string first = s.pty.Output();
  EXPECT_TRUE(first.starts_with("\x1b[0m\x1b[2J")) << first.substr(0, 20);
  EXPECT_GE(first.size(), 2000u * 3);  // every cell, ▒ being three bytes
  s.terminal.Present();
  EXPECT_EQ(s.pty.Output(), "");
  s.screen.Put(3, 2, Cell{'Q', 0x78});
  s.terminal.Present();
  EXPECT_EQ(s.pty.Output(), "\x1b[2;3HQ");
}

TEST(Terminal, PlainLinesGoOutBeforeFullScreenAndIntoTheWindowAfter) {
  Session s;
  s.terminal.WriteLine("Error: PKZIP.EXE must be in current path! \x82");
  EXPECT_EQ(s.pty.Output(), "Error: PKZIP.EXE must be in current path! \xc3\xa9\r\n");
  s.terminal.EnterFullScreen();
  s.pty.Output();
  s.screen.SetWindow(Rect{10, 5, 40, 6});
  s.terminal.WriteLine("in the window");
  EXPECT_EQ(s.screen.At(10, 5).ch, 'i');
  EXPECT_EQ(s.screen.CursorRow(), 6);
}

TEST(Terminal, SuspendHandsOverNormalModeAndResumeRepaints) {
  Session s;
  s.terminal.EnterFullScreen();
  s.terminal.Present();
  s.pty.Output();
  s.terminal.Suspend();
  EXPECT_EQ(s.pty.Output(), std::string(kGiveBack) + "\x1b[H\x1b[2J");  // on a cleared screen
  EXPECT_TRUE(s.pty.Cooked());
  s.screen.Put(1, 1, Cell{'Z', 0x1F});
  s.terminal.Present();  // the child owns the terminal
  EXPECT_EQ(s.pty.Output(), "");
  s.terminal.Resume();
  const std::string back = s.pty.Output();
  // Still unanswered: asked again, all but the shape, which is ours by now.
  EXPECT_TRUE(back.starts_with(std::string(kTake) + "\x1b[?u\x1b[c\x1b[0m\x1b[2J")) << back.substr(0, 40);
  EXPECT_NE(back.find('Z'), std::string::npos);
  EXPECT_TRUE(s.pty.Raw());
}

TEST(Terminal, TooSmallShowsANoticeUntilResizedThenRepaints) {
  Session s(60, 20);
  s.terminal.EnterFullScreen();
  s.terminal.Present();
  const std::string notice = s.pty.Output();
  EXPECT_NE(notice.find("QUiLLAR needs a screen of 80x23 or more; this one is 60x20."),
            std::string::npos)
      << notice;
  EXPECT_NE(notice.find("\x1b[2HEnlarge it, or press Esc, q or Ctrl+C to end QUiLLAR."),
            std::string::npos)
      << notice;
  EXPECT_TRUE(s.terminal.ShowsTooSmallNotice());
  s.screen.Put(1, 1, Cell{'K', 0x1F});  // the program goes on meanwhile
  s.terminal.Present();
  EXPECT_EQ(s.pty.Output(), "");
  s.pty.Resize(100, 30);  // larger: drawn centred, 10 columns and 2 rows in
  raise(SIGWINCH);
  s.terminal.Present();
  EXPECT_FALSE(s.terminal.ShowsTooSmallNotice());
  const std::string frame = s.pty.Output();
  EXPECT_TRUE(frame.starts_with("\x1b[0m\x1b[2J\x1b[3;11H\x1b[0;97;44mK")) << frame.substr(0, 40);
  s.pty.Resize(80, 24);  // 24 rows: row 1, written last, stays; row 25 scrolls away
  raise(SIGWINCH);
  s.terminal.Present();
  EXPECT_TRUE(s.pty.Output().starts_with("\x1b[0m\x1b[2J\x1b[H\x1b[0;97;44mK"));
  s.terminal.LeaveFullScreen();
}

// Behind the notice keys are not queued for the program; Esc, q and Ctrl+C end it at once
// with the terminal given back, through the program's way out (ConsoleEnd and its code).
TEST(Terminal, EscQAndCtrlCAtTheTooSmallNoticeEndTheProgram) {
  for (const std::string_view key : {"\x1b", "q", "\x03", "\x1b[27u", "\x1b[99;5u"}) {
    Pty pty(60, 20);
    const pid_t child = fork();
    if (child == 0) {
      Screen screen;
      Terminal terminal(screen, pty.slave(), pty.slave());
      TerminalKeyboard keyboard(terminal);
      terminal.EnterFullScreen();
      try {
        keyboard.ReadKey();
      } catch (const ConsoleEnd& end) {
        _exit(end.code);
      }
      _exit(3);  // a key reached the program
    }
    EXPECT_NE(pty.Output().find("QUiLLAR needs a screen"), std::string::npos);
    pty.Type("x");  // dropped
    pty.Type(key);
    int status = 0;
    if (!test::StopsWithin(child, std::chrono::seconds(60))) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ADD_FAILURE() << "still running after " << ::testing::PrintToString(std::string(key));
      continue;
    }
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(pty.Output().find(kGiveBack), std::string::npos);
  }
}

TEST(Terminal, KeysAcrossSplitReadsAndTheEscapeDelay) {
  Session s;
  TerminalKeyboard slow(s.terminal, 60'000);  // a delay no load outlasts
  TerminalKeyboard quick(s.terminal, 25);
  s.terminal.EnterFullScreen();
  s.pty.Output();

  // The rest of the sequence once the keyboard has read its start and waits within the delay.
  std::thread typist([&] {
    s.pty.Type("\x1b[1;");
    for (int waiting = 1; waiting > 0 && ioctl(s.pty.slave(), FIONREAD, &waiting) == 0;) usleep(1000);
    s.pty.Type("5D");
  });
  EXPECT_EQ(slow.ReadKey(), 0x7300);  // Ctrl+Left, its bytes in two reads
  typist.join();

  s.pty.Type("\x1b");
  EXPECT_EQ(quick.ReadKey(), 0x011B);  // nothing followed: Esc
  s.pty.Type("\x1bx\x1b[27;5;13~");
  EXPECT_EQ(quick.ReadKey(), 0x2D00);  // Alt+X
  EXPECT_EQ(quick.ReadChar(), 0x0A);   // Ctrl+Enter, as characters
  s.terminal.LeaveFullScreen();
}

TEST(Terminal, ReadKeyPresentsFirstAndKeyPressedNeverWaits) {
  Session s;
  TerminalKeyboard keyboard(s.terminal);
  s.terminal.EnterFullScreen();
  s.terminal.Present();
  s.pty.Output();
  EXPECT_FALSE(keyboard.KeyPressed());
  s.screen.Put(7, 7, Cell{'P', 0x78});
  s.pty.Type("\x1b[15~");  // F5
  pollfd ready{s.pty.slave(), POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 5000), 1);
  EXPECT_TRUE(keyboard.KeyPressed());
  EXPECT_EQ(s.pty.Output(), "");  // KeyPressed shows nothing
  EXPECT_EQ(keyboard.ReadKey(), 0x3F00);
  EXPECT_EQ(s.pty.Output(), "\x1b[7;7HP");
  s.terminal.LeaveFullScreen();
}

// In a child process: full screen, a frame with the cursor shown, then the signal. The child
// leads a process group of its own: the test's group may be orphaned (a job started by
// setsid, cron or a service manager), and there the kernel discards SIGTSTP, so nothing
// would stop. With orphaned, the child's group is orphaned on purpose (a session of its own).
int ChildReceiving(Pty& pty, int sig, bool orphaned = false) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (orphaned) setsid();
    else setpgid(0, 0);
    Screen screen;
    Terminal terminal(screen, pty.slave(), pty.slave());
    terminal.EnterFullScreen();
    terminal.Present();
    raise(sig);
    screen.Put(1, 1, Cell{'C', 0x07});
    terminal.Present();
    _exit(0);
  }
  return pid;
}

TEST(Terminal, SignalsThatEndTheProgramGiveTheTerminalBack) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGSEGV, SIGABRT}) {
    Pty pty;
    const pid_t pid = ChildReceiving(pty, sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << strsignal(sig);
    const std::string out = pty.Output();
    EXPECT_TRUE(out.starts_with(kTake)) << strsignal(sig);
    EXPECT_TRUE(out.ends_with(kGiveBackAfterShape)) << strsignal(sig);
    EXPECT_TRUE(pty.Cooked()) << strsignal(sig);
  }
}

// Handlers set before the terminal's still get their signals: an ending one once the
// terminal is given back, a resize beside the terminal's own.
TEST(Terminal, SignalsReachTheHandlersThatCameBefore) {
  Pty pty;
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    static volatile sig_atomic_t resized = 0;
    signal(SIGWINCH, [](int) { resized = 1; });
    signal(SIGTERM, [](int) { _exit(resized ? 7 : 8); });
    Screen screen;
    Terminal terminal(screen, pty.slave(), pty.slave());
    terminal.EnterFullScreen();
    terminal.Present();
    raise(SIGWINCH);
    raise(SIGTERM);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
  EXPECT_TRUE(pty.Output().ends_with(kGiveBackAfterShape));
  EXPECT_TRUE(pty.Cooked());
}

TEST(Terminal, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  Pty pty;
  const pid_t pid = ChildReceiving(pty, SIGTSTP);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status)) << "the child ran on: " << status;
  EXPECT_TRUE(pty.Output().ends_with(kGiveBackAfterShape));
  EXPECT_TRUE(pty.Cooked());
  kill(pid, SIGCONT);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string back = pty.Output();
  EXPECT_TRUE(back.starts_with(std::string(kTake) + "\x1b[0m\x1b[2J")) << back.substr(0, 40);
  EXPECT_NE(back.find('C'), std::string::npos);  // the whole frame again, with the change
}

// An orphaned program (xterm -e, setsid) is never stopped: the terminal it gave back for
// the stop is taken again at once, not left cooked under a running program.
TEST(Terminal, AStopThatCannotHappenKeepsTheTerminal) {
  Pty pty;
  const pid_t pid = ChildReceiving(pty, SIGTSTP, true);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string out = pty.Output();
  const size_t given = out.find(kGiveBackAfterShape);
  ASSERT_NE(given, std::string::npos);
  EXPECT_NE(out.find(kTake, given), std::string::npos) << "the terminal was not taken again";
  EXPECT_FALSE(pty.Cooked());
}

// Exact VGA colours where the terminal says it takes 24-bit colour or is known to.
TEST(Terminal, TrueColourWhereTheTerminalTakesIt) {
  struct Case {
    std::map<std::string, std::string> env;
    ColourMode mode;
  };
  const Case cases[] = {
      {{{"COLORTERM", "truecolor"}}, ColourMode::TrueColor},
      {{{"COLORTERM", "24bit"}, {"TERM", "xterm-256color"}}, ColourMode::TrueColor},
      {{{"TERM", "xterm-direct"}}, ColourMode::TrueColor},
      {{{"TERM", "xterm-kitty"}}, ColourMode::TrueColor},
      {{{"TERM", "alacritty"}}, ColourMode::TrueColor},
      {{{"TERM", "foot"}}, ColourMode::TrueColor},
      {{{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "iTerm.app"}}, ColourMode::TrueColor},
      {{{"TERM", "xterm-256color"}, {"KONSOLE_VERSION", "230804"}}, ColourMode::TrueColor},
      {{{"TERM", "xterm-256color"}, {"WT_SESSION", "1f2e"}}, ColourMode::TrueColor},
      {{{"TERM", "xterm-256color"}, {"VTE_VERSION", "7006"}}, ColourMode::TrueColor},
      // VTE before 0.36, a plain xterm, the Linux console, tmux by itself: 16 colours.
      {{{"TERM", "xterm-256color"}, {"VTE_VERSION", "3405"}}, ColourMode::Indexed},
      {{{"TERM", "xterm-256color"}}, ColourMode::Indexed},
      {{{"TERM", "linux"}}, ColourMode::Indexed},
      {{{"TERM", "tmux-256color"}}, ColourMode::Indexed},
      {{{"COLORTERM", "yes"}, {"TERM", "xterm"}}, ColourMode::Indexed},
      {{}, ColourMode::Indexed},
  };
  for (const Case& c : cases) {
    const ColourMode mode = ColourModeFor([&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(mode, c.mode) << ::testing::PrintToString(c.env);
  }
}

}  // namespace
}  // namespace zipnav
