#pragma once
// The real binary in a real terminal: a pseudo-terminal whose output is read back through
// libvterm, so a test sees cells, colours and the cursor as a user's terminal would, and
// sends keys as a named terminal encodes them.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace zipnav::e2e {

struct Options {
  std::vector<std::string> argv;  // argv[0] is the program path
  std::vector<std::pair<std::string, std::string>> env;  // added to (or replacing) ours
  std::string cwd;                // empty: ours
  int cols = 80;
  int rows = 25;
};

// What a cell shows. Colours are given back as BIOS colour numbers (0-15), whether the
// terminal received indexed or truecolor SGR; -1 means the terminal's default colour.
struct CellView {
  char32_t ch = U' ';
  int fg = -1;
  int bg = -1;
  bool blink = false;
  bool bold = false;
  bool rgb = false;  // the foreground came as 24-bit colour
  // The BIOS attribute byte the cell stands for (default colours read as 7 on 0).
  uint8_t Attr() const;
};

class PtyTerminal {
 public:
  explicit PtyTerminal(Options options);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  void Send(std::string_view bytes);
  // Reads output until pred holds or the timeout passes; true when it held. The timeouts are
  // generous: a loaded machine is slow, and a test that passes never waits them out.
  bool WaitFor(const std::function<bool()>& pred,
               std::chrono::milliseconds timeout = std::chrono::seconds(60));
  bool WaitForText(std::string_view utf8, std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // Reads whatever arrives within the period (to let a frame settle).
  void Drain(std::chrono::milliseconds period = std::chrono::milliseconds(100));
  // Waits for the program to end; its exit code, or nullopt on timeout.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(60));

  void Resize(int cols, int rows);

  // 1-based column and row.
  CellView Cell(int col, int row) const;
  std::string RowText(int row) const;  // UTF-8, trailing blanks kept
  std::string ScreenText() const;      // all rows, one per line
  bool Contains(std::string_view utf8) const;
  std::pair<int, int> Cursor() const;  // 1-based column, row
  bool CursorVisible() const { return cursor_visible_; }
  int CursorShape() const { return cursor_shape_; }  // libvterm's VTERM_PROP_CURSORSHAPE
  int MouseMode() const { return mouse_mode_; }      // libvterm's VTERM_PROP_MOUSE: 0 off
  size_t BytesReceived() const { return bytes_received_; }
  pid_t pid() const { return pid_; }

 private:
  bool Pump(std::chrono::milliseconds wait);  // false when the child has gone
  static int OnTermProp(int prop, void* value, void* user);
  static void OnOutput(const char* bytes, size_t len, void* user);

  int cols_, rows_;
  int master_ = -1;
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursor_visible_ = true;
  int cursor_shape_ = 1;
  int mouse_mode_ = 0;
  size_t bytes_received_ = 0;
};

// Key encodings of the terminals users run us in.
enum class Terminal {
  kXterm,                 // xterm defaults (normal cursor keys)
  kXtermModifyOtherKeys,  // xterm with modifyOtherKeys=2: Ctrl+Enter and friends distinct
  kLinuxConsole,          // the Linux virtual console
};

enum class Key {
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel,
  kEnter, kEsc, kTab, kBackspace,
};

enum Modifier : unsigned { kNone = 0, kShift = 1, kAlt = 2, kCtrl = 4 };

// The bytes a terminal sends for a key with modifiers.
std::string Encode(Terminal terminal, Key key, unsigned modifiers = kNone);
// Alt+character and Ctrl+letter as every terminal here sends them.
std::string AltChar(char c);
std::string CtrlChar(char letter);

// The path of a built binary (build/bin/NAME).
std::string BinPath(std::string_view name);

}  // namespace zipnav::e2e
