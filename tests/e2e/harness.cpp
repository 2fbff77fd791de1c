#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dos/cp437.h"

namespace zipnav::e2e {

namespace {

// The VGA palette in BIOS colour order.
constexpr std::array<std::array<uint8_t, 3>, 16> kVga = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// ANSI numbers colours with red in bit 0 and blue in bit 2; BIOS the other way round.
int BiosFromAnsi(int index) { return (index & 0x8) | ((index & 1) << 2) | (index & 2) | ((index & 4) >> 2); }

int BiosColour(const VTermColor& colour, bool is_fg) {
  if (is_fg ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    const int index = colour.indexed.idx;
    return index < 16 ? BiosFromAnsi(index) : -2;
  }
  for (int i = 0; i < 16; ++i)
    if (kVga[i][0] == colour.rgb.red && kVga[i][1] == colour.rgb.green && kVga[i][2] == colour.rgb.blue)
      return i;
  return -2;
}

}  // namespace

uint8_t CellView::Attr() const {
  const int f = fg < 0 ? 7 : fg;
  const int b = bg < 0 ? 0 : bg;
  return static_cast<uint8_t>((blink ? 0x80 : 0) | ((b & 7) << 4) | (f & 15));
}

PtyTerminal::PtyTerminal(Options options) : cols_(options.cols), rows_(options.rows) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &PtyTerminal::OnOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      return PtyTerminal::OnTermProp(prop, value, user);
    };
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_reset(screen_, 1);

  struct winsize size {};
  size.ws_col = static_cast<unsigned short>(cols_);
  size.ws_row = static_cast<unsigned short>(rows_);
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ == 0) {
    setenv("TERM", "xterm-256color", 1);
    unsetenv("COLORTERM");
    for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    for (auto& arg : options.argv) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyTerminal::~PtyTerminal() {
  if (pid_ > 0 && !exit_code_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  vterm_free(vt_);
}

int PtyTerminal::OnTermProp(int prop, void* value, void* user) {
  auto* self = static_cast<PtyTerminal*>(user);
  auto* v = static_cast<VTermValue*>(value);
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = v->boolean;
  if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape_ = v->number;
  if (prop == VTERM_PROP_MOUSE) self->mouse_mode_ = v->number;
  return 1;
}

void PtyTerminal::OnOutput(const char* bytes, size_t len, void* user) {
  // Answers of the emulated terminal (device attributes and the like) go back to the program.
  auto* self = static_cast<PtyTerminal*>(user);
  if (write(self->master_, bytes, len) < 0) {
  }
}

void PtyTerminal::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) {
        Pump(std::chrono::milliseconds(5));
        continue;
      }
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool PtyTerminal::Pump(std::chrono::milliseconds wait) {
  struct pollfd fd {master_, POLLIN, 0};
  if (poll(&fd, 1, static_cast<int>(wait.count())) > 0) {
    std::array<char, 65536> buffer;
    for (;;) {
      ssize_t n = read(master_, buffer.data(), buffer.size());
      if (n <= 0) break;
      bytes_received_ += static_cast<size_t>(n);
      vterm_input_write(vt_, buffer.data(), static_cast<size_t>(n));
    }
  }
  if (!exit_code_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_)
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return !exit_code_;
}

bool PtyTerminal::WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (!Pump(std::chrono::milliseconds(10))) {
      Pump(std::chrono::milliseconds(0));
      return pred();
    }
  }
}

bool PtyTerminal::WaitForText(std::string_view utf8, std::chrono::milliseconds timeout) {
  return WaitFor([&] { return Contains(utf8); }, timeout);
}

void PtyTerminal::Drain(std::chrono::milliseconds period) {
  const auto deadline = std::chrono::steady_clock::now() + period;
  while (std::chrono::steady_clock::now() < deadline && Pump(std::chrono::milliseconds(10))) {
  }
}

std::optional<int> PtyTerminal::WaitExit(std::chrono::milliseconds timeout) {
  WaitFor([&] { return exit_code_.has_value(); }, timeout);
  return exit_code_;
}

void PtyTerminal::Resize(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  vterm_set_size(vt_, rows, cols);
  struct winsize size {};
  size.ws_col = static_cast<unsigned short>(cols);
  size.ws_row = static_cast<unsigned short>(rows);
  ioctl(master_, TIOCSWINSZ, &size);
}

CellView PtyTerminal::Cell(int col, int row) const {
  VTermScreenCell cell{};
  VTermPos pos{row - 1, col - 1};
  CellView view;
  if (!vterm_screen_get_cell(screen_, pos, &cell)) return view;
  view.ch = cell.chars[0] ? cell.chars[0] : U' ';
  view.fg = BiosColour(cell.fg, true);
  view.rgb = VTERM_COLOR_IS_RGB(&cell.fg);
  view.bg = BiosColour(cell.bg, false);
  view.blink = cell.attrs.blink;
  view.bold = cell.attrs.bold;
  if (cell.attrs.reverse) std::swap(view.fg, view.bg);
  return view;
}

std::string PtyTerminal::RowText(int row) const {
  std::string out;
  for (int col = 1; col <= cols_; ++col) AppendUtf8(out, Cell(col, row).ch);
  return out;
}

std::string PtyTerminal::ScreenText() const {
  std::string out;
  for (int row = 1; row <= rows_; ++row) out += RowText(row) + "\n";
  return out;
}

bool PtyTerminal::Contains(std::string_view utf8) const {
  return ScreenText().find(utf8) != std::string::npos;
}

std::pair<int, int> PtyTerminal::Cursor() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.col + 1, pos.row + 1};
}

namespace {

std::string Csi(std::string_view body) { return "\x1b[" + std::string(body); }

// xterm's modifier parameter: 1 + shift 1 + alt 2 + ctrl 4.
std::string ModifierParam(unsigned modifiers) { return std::to_string(1 + modifiers); }

std::string Tilde(int number, unsigned modifiers) {
  if (modifiers == kNone) return Csi(std::to_string(number) + "~");
  return Csi(std::to_string(number) + ";" + ModifierParam(modifiers) + "~");
}

std::string Letter(char final, unsigned modifiers, bool ss3_when_plain) {
  if (modifiers == kNone) return ss3_when_plain ? std::string("\x1bO") + final : Csi(std::string(1, final));
  return Csi("1;" + ModifierParam(modifiers) + final);
}

}  // namespace

std::string Encode(Terminal terminal, Key key, unsigned modifiers) {
  const bool linux_console = terminal == Terminal::kLinuxConsole;
  const bool other_keys = terminal == Terminal::kXtermModifyOtherKeys;
  std::string alt = (modifiers & kAlt) ? "\x1b" : "";
  switch (key) {
    case Key::kF1: case Key::kF2: case Key::kF3: case Key::kF4: {
      const char final = static_cast<char>('P' + (static_cast<int>(key) - static_cast<int>(Key::kF1)));
      if (linux_console) return alt + Csi(std::string("[") + static_cast<char>('A' + (final - 'P')));
      return Letter(final, modifiers, true);
    }
    case Key::kF5:
      if (linux_console) return alt + Csi("[E");
      return Tilde(15, modifiers);
    case Key::kF6: return linux_console ? alt + Tilde(17, kNone) : Tilde(17, modifiers);
    case Key::kF7: return linux_console ? alt + Tilde(18, kNone) : Tilde(18, modifiers);
    case Key::kF8: return linux_console ? alt + Tilde(19, kNone) : Tilde(19, modifiers);
    case Key::kF9: return linux_console ? alt + Tilde(20, kNone) : Tilde(20, modifiers);
    case Key::kF10: return linux_console ? alt + Tilde(21, kNone) : Tilde(21, modifiers);
    case Key::kF11: return linux_console ? alt + Tilde(23, kNone) : Tilde(23, modifiers);
    case Key::kF12: return linux_console ? alt + Tilde(24, kNone) : Tilde(24, modifiers);
    case Key::kUp: return linux_console ? alt + Csi("A") : Letter('A', modifiers, false);
    case Key::kDown: return linux_console ? alt + Csi("B") : Letter('B', modifiers, false);
    case Key::kRight: return linux_console ? alt + Csi("C") : Letter('C', modifiers, false);
    case Key::kLeft: return linux_console ? alt + Csi("D") : Letter('D', modifiers, false);
    case Key::kHome: return linux_console ? alt + Tilde(1, kNone) : Letter('H', modifiers, false);
    case Key::kEnd: return linux_console ? alt + Tilde(4, kNone) : Letter('F', modifiers, false);
    case Key::kIns: return linux_console ? alt + Tilde(2, kNone) : Tilde(2, modifiers);
    case Key::kDel: return linux_console ? alt + Tilde(3, kNone) : Tilde(3, modifiers);
    case Key::kPgUp: return linux_console ? alt + Tilde(5, kNone) : Tilde(5, modifiers);
    case Key::kPgDn: return linux_console ? alt + Tilde(6, kNone) : Tilde(6, modifiers);
    case Key::kEnter:
      if (other_keys && (modifiers & ~kAlt) != kNone) return Csi("27;" + ModifierParam(modifiers) + ";13~");
      return alt + "\r";
    case Key::kEsc: return alt + "\x1b";
    case Key::kTab:
      if (other_keys && modifiers != kNone) return Csi("27;" + ModifierParam(modifiers) + ";9~");
      return (modifiers & kShift) ? Csi("Z") : alt + "\t";
    case Key::kBackspace: return alt + "\x7f";
  }
  return {};
}

std::string AltChar(char c) { return std::string("\x1b") + c; }
std::string CtrlChar(char letter) { return std::string(1, static_cast<char>(letter & 0x1F)); }

std::string BinPath(std::string_view name) { return std::string(ZIPNAV_BIN_DIR) + "/" + std::string(name); }

}  // namespace zipnav::e2e
