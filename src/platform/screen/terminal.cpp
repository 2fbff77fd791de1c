#include "platform/screen/terminal.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string_view>

#include "platform/dos/cp437.h"
#include "platform/dos/host_file.h"

namespace zipnav {

namespace {

// Alternate screen, no autowrap (the last column must not scroll), the kitty protocol's
// "disambiguate" flag, and the mouse (button presses, SGR 1006 reports). xterm's
// modifyOtherKeys 2 only once the terminal has shown it does not speak the kitty protocol
// (kitty logs an error on modifyOtherKeys). Given back in reverse order, with colours and
// cursor reset, and the cursor's shape only when we changed it.
constexpr std::string_view kAlternateScreen = "\x1b[?1049h\x1b[?7l\x1b[>1u";
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view kModifyOtherKeysOn = "\x1b[>4;2m";
// The kitty protocol's flags, the cursor shape (DECRQSS) and device attributes: every
// terminal answers the last, so when it comes without a kitty answer before it, there is none.
constexpr std::string_view kKittyQuery = "\x1b[?u";
constexpr std::string_view kCursorStyleQuery = "\x1bP$q q\x1b\\";
constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";
constexpr std::string_view kKittyOff = "\x1b[<u";
constexpr std::string_view kModifyOtherKeysOff = "\x1b[>4;0m";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1000l";
constexpr std::string_view kResetPenAndCursor = "\x1b[?7h\x1b[0m\x1b[?25h";
constexpr std::string_view kNormalScreen = "\x1b[?1049l";
// Whether the terminal takes 24-bit colour: the probe colour 1,2,3 set that way and the pen
// asked back (DECRQSS; the keyboard reads the answer as Key::PenAnswer), then the colours
// reset; and its name (XTVERSION).
constexpr std::string_view kColourQuery = "\x1b[0;38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m\x1b[>0q";
// What the Linux console speaks of the above: autowrap, the X10 mouse, its cursor sizes.
constexpr std::string_view kConsoleTake = "\x1b[?7l";
constexpr std::string_view kConsoleMouseOn = "\x1b[?1000h";
constexpr std::string_view kConsoleMouseOff = "\x1b[?1000l";
constexpr std::string_view kConsoleDefaultCursor = "\x1b[?0c";

// A sequence a signal handler may write: filled by the program in the slot not in use, then
// switched to, so a handler never sees half of one.
struct HandlerSequence {
  char bytes[160];
  size_t size = 0;
};

// What the signal handlers need to put the terminal back. There is one terminal per
// process, and a handler can reach nothing else.
struct SignalState {
  volatile sig_atomic_t taken = 0;          // raw mode and the alternate screen are on
  volatile sig_atomic_t child_running = 0;  // handed over to a child (Suspend)
  volatile sig_atomic_t key_wait = 0;       // handed over, but reading keys one by one
  volatile sig_atomic_t left_for_stop = 0;  // given back by SIGTSTP, to retake on SIGCONT
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
  int in = -1, out = -1;
  termios saved{}, raw{};
  int wake[2] = {-1, -1};  // wakes the key wait after a signal
  HandlerSequence take[2], release[2];
  volatile sig_atomic_t slot = 0;
  struct sigaction replaced[NSIG] = {};  // what each handler took the place of
};
SignalState signal_state;

void WriteFromHandler(std::string_view bytes) { (void)dos::WriteAll(signal_state.out, bytes); }

// Async-signal-safe: only write(), poll() and tcsetattr().
void GiveBack() {
  if (signal_state.key_wait) {
    signal_state.key_wait = 0;
    tcsetattr(signal_state.in, TCSANOW, &signal_state.saved);
  }
  if (!signal_state.taken) return;
  signal_state.taken = 0;
  const HandlerSequence& release = signal_state.release[signal_state.slot];
  WriteFromHandler({release.bytes, release.size});
  tcsetattr(signal_state.in, TCSANOW, &signal_state.saved);
  // A tone on a virtual console's speaker would outlast us; elsewhere this fails harmlessly.
  ioctl(signal_state.out, KIOCSOUND, 0UL);
}

void Wake() {
  const char byte = 0;
  if (write(signal_state.wake[1], &byte, 1) < 0) {
    // A full pipe already holds a wake-up.
  }
}

// The action this handler replaced takes the signal once the terminal is given back: the
// default ends the process, a handler of whoever came before (a sanitizer, an embedding
// program) runs as it would have.
void HandOnToReplaced(int sig) {
  struct sigaction before = signal_state.replaced[sig];
  if (before.sa_handler == SIG_IGN) before.sa_handler = SIG_DFL;  // a crash is never ignored
  sigaction(sig, &before, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
}

// A handler of whoever came before, called beside ours for a signal that ends nothing.
void CallReplaced(int sig, siginfo_t* info, void* context) {
  const struct sigaction& before = signal_state.replaced[sig];
  if (before.sa_flags & SA_SIGINFO) {
    if (before.sa_sigaction) before.sa_sigaction(sig, info, context);
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(sig);
  }
}

void OnTerminate(int sig) {
  // Ctrl+C in a child reaches us too: it is the child's to act on, as with system().
  if ((sig == SIGINT || sig == SIGQUIT) && signal_state.child_running) return;
  GiveBack();
  HandOnToReplaced(sig);
}

void OnCrash(int sig) {
  GiveBack();
  HandOnToReplaced(sig);
}

// The terminal back in the program's modes after a stop, with the whole frame sent again.
void TakeBackAfterStop() {
  signal_state.left_for_stop = 0;
  tcsetattr(signal_state.in, TCSANOW, &signal_state.raw);
  const HandlerSequence& take = signal_state.take[signal_state.slot];
  WriteFromHandler({take.bytes, take.size});
  signal_state.taken = 1;
}

void OnStop(int) {
  const int saved_errno = errno;
  if (signal_state.taken) {
    GiveBack();
    signal_state.left_for_stop = 1;
  }
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stopped here until SIGCONT
  // An orphaned process group is never stopped (the kernel discards the signal), so no
  // SIGCONT will take the terminal back: take it now.
  if (signal_state.left_for_stop) {
    TakeBackAfterStop();
    signal_state.continued = 1;
    Wake();
  }
  struct sigaction action {};
  action.sa_handler = OnStop;
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, nullptr);
  errno = saved_errno;
}

void OnContinue(int sig, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  CallReplaced(sig, info, context);
  if (signal_state.left_for_stop) {
    TakeBackAfterStop();
  } else if (signal_state.taken) {
    tcsetattr(signal_state.in, TCSANOW, &signal_state.raw);  // a shell may have changed it
  }
  signal_state.continued = 1;
  Wake();
  errno = saved_errno;
}

void OnResize(int sig, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  CallReplaced(sig, info, context);
  signal_state.resized = 1;
  Wake();
  errno = saved_errno;
}

// Our handler in place of the one there, which is kept to hand on to.
void Install(int sig, void (*handler)(int), bool unless_ignored) {
  struct sigaction& old = signal_state.replaced[sig];
  sigaction(sig, nullptr, &old);
  if (unless_ignored && old.sa_handler == SIG_IGN) return;  // nohup and the like
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

void Install(int sig, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction& old = signal_state.replaced[sig];
  sigaction(sig, nullptr, &old);
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_RESTART | SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

void InstallSignalHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  if (pipe2(signal_state.wake, O_NONBLOCK | O_CLOEXEC) != 0) signal_state.wake[0] = -1;
  std::atexit(GiveBack);
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) Install(sig, OnTerminate, true);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) Install(sig, OnCrash, false);
  Install(SIGTSTP, OnStop, true);
  Install(SIGCONT, OnContinue);
  Install(SIGWINCH, OnResize);
}

void Store(HandlerSequence& to, std::string_view bytes) {
  to.size = std::min(bytes.size(), sizeof to.bytes);
  std::memcpy(to.bytes, bytes.data(), to.size);
}

}  // namespace

ColourMode ColourModeFor(const std::function<const char*(const char*)>& lookup) {
  auto is = [&](const char* name, std::initializer_list<std::string_view> values) {
    const char* value = lookup(name);
    return value && std::find(values.begin(), values.end(), value) != values.end();
  };
  if (is("COLORTERM", {"truecolor", "24bit"})) return ColourMode::TrueColor;
  // Terminals known to take 24-bit colour that do not always say so in COLORTERM (it is
  // lost over ssh and su): by their terminfo name, their own variables, or VTE 0.36 on.
  const char* term = lookup("TERM");
  const std::string_view term_name = term ? term : "";
  if (term_name.ends_with("-direct") ||
      is("TERM", {"xterm-kitty", "alacritty", "foot", "foot-extra", "wezterm", "xterm-ghostty",
                  "contour"}) ||
      is("TERM_PROGRAM", {"iTerm.app", "WezTerm", "vscode", "ghostty"}) || lookup("KONSOLE_VERSION") ||
      lookup("WT_SESSION"))
    return ColourMode::TrueColor;
  const char* vte = lookup("VTE_VERSION");
  if (vte && std::atoi(vte) >= 3600) return ColourMode::TrueColor;
  return ColourMode::Indexed;
}

bool NamesDirectColourTerminal(std::string_view name) {
  if (name.starts_with("XTerm(")) return std::atoi(std::string(name.substr(6)).c_str()) >= 331;
  for (std::string_view known : {"kitty(", "WezTerm ", "foot(", "ghostty ", "iTerm2 ", "contour "})
    if (name.starts_with(known)) return true;
  return false;
}

Terminal::Terminal(Screen& screen, int in_fd, int out_fd, const TerminalOptions& options)
    : screen_(screen),
      in_(in_fd),
      out_(out_fd),
      writer_(options.colour_mode,
              options.linux_console ? CursorCodes::kLinuxConsole : CursorCodes::kDecscusr),
      mouse_(options.mouse),
      cursor_style_(options.default_cursor_style),
      linux_console_(options.linux_console) {}

std::string Terminal::TakeSequence() const {
  if (linux_console_) return std::string(kConsoleTake) + std::string(mouse_ ? kConsoleMouseOn : "");
  std::string bytes(kAlternateScreen);
  if (mouse_) bytes += kMouseOn;
  if (kitty_ == Answer::kNo) bytes += kModifyOtherKeysOn;
  return bytes;
}

std::string Terminal::ReleaseSequence() const {
  if (linux_console_) {
    std::string bytes(mouse_ ? kConsoleMouseOff : "");
    bytes += kResetPenAndCursor;
    if (writer_.ShapeSent()) bytes += kConsoleDefaultCursor;
    return bytes;
  }
  std::string bytes(kKittyOff);
  if (kitty_ == Answer::kNo) bytes += kModifyOtherKeysOff;
  if (mouse_) bytes += kMouseOff;
  bytes += kResetPenAndCursor;
  if (writer_.ShapeSent()) bytes += "\x1b[" + std::to_string(cursor_style_) + " q";
  bytes += kNormalScreen;
  return bytes;
}

void Terminal::UpdateHandlerSequences() {
  const int next = signal_state.slot ^ 1;
  Store(signal_state.take[next], TakeSequence());
  Store(signal_state.release[next], ReleaseSequence());
  signal_state.slot = next;
}

void Terminal::KittyProtocolAnswered() {
  if (kitty_ != Answer::kUnknown) return;
  kitty_ = Answer::kYes;
  UpdateHandlerSequences();
}

void Terminal::QueriesAnswered() {
  if (linux_console_ || kitty_ != Answer::kUnknown) return;
  kitty_ = Answer::kNo;
  UpdateHandlerSequences();
  if (full_screen_ && !suspended_) WriteAll(kModifyOtherKeysOn);
}

void Terminal::PenAnswered(bool direct_colour) {
  if (direct_colour) UseDirectColour();
}

void Terminal::TerminalNamed(std::string_view name) {
  if (NamesDirectColourTerminal(name)) UseDirectColour();
}

// The answers come while a key is awaited: the frame goes out again in the new colours now,
// not after the next key.
void Terminal::UseDirectColour() {
  if (writer_.colour_mode() == ColourMode::TrueColor) return;
  writer_.SetColourMode(ColourMode::TrueColor);
  Present();
}

void Terminal::CursorStyleAnswered(int style) {
  if (writer_.ShapeSent()) return;  // too late: the shape is already ours
  cursor_style_ = style;
  UpdateHandlerSequences();
}

Terminal::~Terminal() { LeaveFullScreen(); }

void Terminal::WriteLine(std::string_view line) {
  if (full_screen_ && !suspended_) {
    screen_.Write(line);
    screen_.Write("\n");
    return;
  }
  WriteAll(Cp437ToUtf8(line) + "\n");
}

void Terminal::ClearPlainScreen() {
  if (!full_screen_ && isatty(out_)) WriteAll("\x1b[H\x1b[2J");
}

void Terminal::EnterFullScreen() {
  if (full_screen_) return;
  if (!isatty(in_) || !isatty(out_) || tcgetattr(in_, &saved_) != 0) {
    std::fputs("zipnav: the full screen needs a terminal: standard input and output must be a tty\n",
               stderr);
    throw ConsoleEnd{1};
  }
  signal_state.in = in_;
  signal_state.out = out_;
  signal_state.saved = saved_;
  InstallSignalHandlers();
  TakeTerminal();
  full_screen_ = true;
}

void Terminal::LeaveFullScreen() {
  if (!full_screen_) return;
  EndKeyWait();
  if (!suspended_) ReleaseTerminal();
  full_screen_ = false;
  suspended_ = false;
  signal_state.child_running = 0;
}

void Terminal::Suspend() {
  if (!full_screen_ || suspended_) return;
  ReleaseTerminal();
  // The program starts on a cleared screen, as it did under DOS, not under old shell lines.
  WriteAll("\x1b[H\x1b[2J");
  suspended_ = true;
  signal_state.child_running = 1;
}

void Terminal::Resume() {
  if (!suspended_) return;
  suspended_ = false;
  EndKeyWait();
  signal_state.child_running = 0;
  TakeTerminal();
  Present();
}

void Terminal::Repaint() { writer_.Invalidate(); }

void Terminal::TakeTerminal() {
  termios raw = saved_;
  cfmakeraw(&raw);  // also no signals from Ctrl+C / Ctrl+Z / Ctrl+S: they are keys here
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  signal_state.raw = raw;
  tcsetattr(in_, TCSANOW, &raw);
  writer_.ForgetShapeSent();
  UpdateHandlerSequences();
  std::string bytes = TakeSequence();
  // The console answers none of these: it would draw or act on them instead.
  if (!linux_console_ && kitty_ == Answer::kUnknown) {
    bytes += kKittyQuery;
    if (!cursor_style_asked_) bytes += kCursorStyleQuery;
    if (!colours_asked_ && writer_.colour_mode() == ColourMode::Indexed) bytes += kColourQuery;
    bytes += kDeviceAttributesQuery;
    cursor_style_asked_ = colours_asked_ = true;
  }
  WriteAll(bytes);
  signal_state.taken = 1;
  writer_.Invalidate();
  notice_shown_ = false;
  QuerySize();
}

void Terminal::ReleaseTerminal() {
  signal_state.taken = 0;
  WriteAll(ReleaseSequence());
  tcdrain(out_);
  // Keys typed ahead and replies still on their way belong to no one now.
  char discard[256];
  pollfd input{in_, POLLIN, 0};
  while (poll(&input, 1, 30) > 0 && read(in_, discard, sizeof discard) > 0) {
  }
  tcsetattr(in_, TCSAFLUSH, &saved_);
}

void Terminal::QuerySize() {
  winsize size{};
  if (ioctl(out_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    cols_ = size.ws_col;
    rows_ = size.ws_row;
  } else {
    cols_ = kScreenColumns;
    rows_ = kScreenRows;
  }
}

void Terminal::CheckSignals() {
  if (signal_state.continued) {
    signal_state.continued = 0;
    writer_.Invalidate();
    notice_shown_ = false;
    QuerySize();
  }
  if (signal_state.resized) {
    signal_state.resized = 0;
    QuerySize();
    // Terminals reflow or clear on a resize: what they show is no longer known.
    writer_.Invalidate();
    notice_shown_ = false;
  }
}

void Terminal::ShowTooSmallNotice() {
  const std::string lines[] = {"QUiLLAR needs a screen of 80x" + std::to_string(kMinimumRows) +
                                   " or more; this one is " + std::to_string(cols_) + "x" +
                                   std::to_string(rows_) + ".",
                               "Enlarge it, or press Esc, q or Ctrl+C to end QUiLLAR."};
  std::string notice = "\x1b[0m\x1b[?25l\x1b[2J";
  for (int row = 1; row <= std::min(rows_, 2); ++row)
    notice += "\x1b[" + std::to_string(row) + "H" + lines[row - 1].substr(0, static_cast<size_t>(cols_));
  WriteAll(notice);
  notice_shown_ = true;
  writer_.Invalidate();
}

bool Terminal::ShowsTooSmallNotice() const { return notice_shown_ && full_screen_ && !suspended_; }

void Terminal::EndFromTooSmallNotice() {
  LeaveFullScreen();
  throw ConsoleEnd{0};
}

std::optional<std::pair<int, int>> Terminal::ScreenCellAt(int col, int row) const {
  const int screen_col = col - view_.col_offset;
  const int screen_row = row - view_.row_offset + view_.first_row - 1;
  if (screen_col < 1 || screen_col > kScreenColumns || screen_row < view_.first_row ||
      screen_row > view_.LastRow())
    return std::nullopt;
  return std::pair(screen_col, screen_row);
}

void Terminal::Present() {
  CheckSignals();
  if (!full_screen_ || suspended_) return;
  const std::optional<View> view = FitView(cols_, rows_, RowInUse(screen_));
  if (!view) {
    if (!notice_shown_) ShowTooSmallNotice();
    return;
  }
  notice_shown_ = false;
  view_ = *view;
  const bool shape_sent = writer_.ShapeSent();
  const std::string bytes = writer_.Update(screen_, *view);
  if (!bytes.empty()) WriteAll(bytes);
  if (writer_.ShapeSent() != shape_sent) UpdateHandlerSequences();
}

// A key awaited while the terminal is handed over (after a program the user ran, under its
// output) is still one key: no line editing, no echo, Ctrl+C a key like any other.
void Terminal::StartKeyWait() {
  if (signal_state.key_wait) return;
  termios keys = saved_;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  tcsetattr(in_, TCSANOW, &keys);
  signal_state.key_wait = 1;
}

void Terminal::EndKeyWait() {
  if (!signal_state.key_wait) return;
  signal_state.key_wait = 0;
  tcsetattr(in_, TCSANOW, &saved_);
}

bool Terminal::WaitForInput(int timeout_ms) {
  if (suspended_) StartKeyWait();
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    if (signal_state.resized || signal_state.continued) Present();
    int wait = -1;
    if (timeout_ms >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    pollfd fds[2] = {{in_, POLLIN, 0}, {signal_state.wake[0], POLLIN, 0}};
    const int n = poll(fds, signal_state.wake[0] >= 0 ? 2 : 1, wait);
    if (n < 0) {
      if (errno == EINTR) continue;
      return true;  // the read reports what is wrong
    }
    if (signal_state.wake[0] >= 0 && fds[1].revents) {
      char drained[64];
      while (read(signal_state.wake[0], drained, sizeof drained) > 0) {
      }
      continue;
    }
    if (fds[0].revents) return true;
    if (n == 0) return false;
  }
}

void Terminal::InputClosed() {
  LeaveFullScreen();
  std::fputs("zipnav: the terminal has closed\n", stderr);
  throw ConsoleEnd{1};
}

void Terminal::WriteAll(std::string_view bytes) {
  // A failure means the terminal has gone; the input side will say so.
  (void)dos::WriteAll(out_, bytes);
}

}  // namespace zipnav
