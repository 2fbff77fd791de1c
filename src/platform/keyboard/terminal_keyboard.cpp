#include "platform/keyboard/terminal_keyboard.h"

#include <cerrno>

#include "platform/keyboard/bios_keys.h"
#include "platform/keyboard/keys.h"

namespace zipnav {

int TerminalKeyboard::TtyInput::Get() {
  if (!Buffered() && !Fill(escape_delay_ms_)) return -1;
  return static_cast<uint8_t>(bytes_[pos_++]);
}

void TerminalKeyboard::TtyInput::Unget(uint8_t byte) {
  if (pos_ > 0) {
    bytes_[--pos_] = static_cast<char>(byte);
  } else {
    bytes_.insert(bytes_.begin(), static_cast<char>(byte));
  }
}

bool TerminalKeyboard::TtyInput::Fill(int timeout_ms) {
  if (Buffered()) return true;
  if (closed_ || !terminal_.WaitForInput(timeout_ms)) return false;
  char chunk[256];
  ssize_t n;
  do {
    n = read(terminal_.input_fd(), chunk, sizeof chunk);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    if (n == 0 || errno != EAGAIN) closed_ = true;
    return false;
  }
  bytes_.erase(0, pos_);
  pos_ = 0;
  bytes_.append(chunk, static_cast<size_t>(n));
  return true;
}

TerminalKeyboard::TerminalKeyboard(Terminal& terminal, int escape_delay_ms)
    : terminal_(terminal), input_(terminal, escape_delay_ms) {}

namespace {
// A key's code where it is read: only a place that takes text sees 8-bit meta letters as
// letters.
std::optional<uint16_t> CodeIn(KeyMode mode, const KeyEvent& key) {
  return BiosCode(mode == KeyMode::kText ? key : EightBitMetaAsAlt(key));
}
}  // namespace

std::optional<MouseEvent> TerminalKeyboard::MouseAction(const MouseReport& report) {
  using Kind = MouseEvent::Kind;
  // The terminal's cell as the program's: the screen may stand centred or scrolled by a row.
  const std::optional<std::pair<int, int>> cell = terminal_.ScreenCellAt(report.col, report.row);
  if (!cell || !report.press) return std::nullopt;
  const auto [col, row] = *cell;
  if (report.button == 64) return MouseEvent{Kind::kWheelUp, col, row};
  if (report.button == 65) return MouseEvent{Kind::kWheelDown, col, row};
  if (report.button != 0) return std::nullopt;  // other buttons and motion do nothing
  // A second press on the same cell soon after the first is a double click.
  constexpr auto kDoubleClick = std::chrono::milliseconds(400);
  const auto now = std::chrono::steady_clock::now();
  const bool twice = last_press_ && now - *last_press_ <= kDoubleClick &&
                     last_press_col_ == col && last_press_row_ == row;
  last_press_ = twice ? std::nullopt : std::optional(now);
  last_press_col_ = col;
  last_press_row_ = row;
  return MouseEvent{twice ? Kind::kDoubleClick : Kind::kClick, col, row};
}

void TerminalKeyboard::ParseOne() {
  const ParsedKey key = ParseKey(input_);
  if (!key) return;
  switch (key->key) {
    case Key::KittyFlags: terminal_.KittyProtocolAnswered(); return;
    case Key::DeviceAttributes: terminal_.QueriesAnswered(); return;
    case Key::CursorStyle: terminal_.CursorStyleAnswered(key->number); return;
    case Key::PenAnswer: terminal_.PenAnswered(key->number == 1); return;
    case Key::TerminalName: terminal_.TerminalNamed(key->text); return;
    default: break;
  }
  // Behind the too-small notice the program is not seen: a key or a click there is not
  // queued for it, and Esc, q and Ctrl+C end it.
  if (terminal_.ShowsTooSmallNotice()) {
    const bool ends = (key->key == Key::Esc && key->mods == 0) ||
                      (key->key == Key::Char && key->mods == 0 && (key->ch == 'q' || key->ch == 'Q')) ||
                      (key->key == Key::Char && key->mods == kModCtrl && key->ch == 'c');
    if (ends) terminal_.EndFromTooSmallNotice();
    return;
  }
  if (key->key == Key::Mouse) {
    if (!terminal_.mouse()) return;  // reports nobody asked for
    if (const std::optional<MouseEvent> mouse = MouseAction(key->mouse)) pending_.push_back({*key, mouse});
    return;
  }
  if (CodeIn(KeyMode::kCommand, *key) || CodeIn(KeyMode::kText, *key)) pending_.push_back({*key, std::nullopt});
}

uint16_t TerminalKeyboard::Read(KeyMode mode) {
  terminal_.Present();  // also when a key is already waiting
  for (;;) {
    while (pending_.empty()) {
      if (!input_.Fill(-1)) {
        if (input_.closed()) terminal_.InputClosed();
        continue;
      }
      while (input_.Buffered() && pending_.empty()) ParseOne();
    }
    const Pending next = pending_.front();
    pending_.pop_front();
    if (next.mouse) {
      // Where the mouse is not asked for, it does nothing.
      if (mode != KeyMode::kCommandOrMouse) continue;
      mouse_ = *next.mouse;
      return key::kMouse;
    }
    if (const std::optional<uint16_t> code = CodeIn(mode, next.key)) return *code;
  }
}

bool TerminalKeyboard::KeyPressed() {
  while (pending_.empty() && input_.Fill(0)) ParseOne();
  return !pending_.empty();
}

}  // namespace zipnav
