#include "platform/keyboard/terminal_keyboard.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/keyboard/bios_keys.h"

namespace zipnav {

namespace {
int EscapeDelayFromEnvironment() {
  constexpr int kDefault = 25;
  const char* text = std::getenv("ZIPNAV_ESCDELAY");
  if (!text) return kDefault;
  int ms = 0;
  const char* end = text + std::strlen(text);
  const auto [ptr, ec] = std::from_chars(text, end, ms);
  if (ec != std::errc() || ptr != end || ms < 0 || ms > 10000) return kDefault;
  return ms;
}
}  // namespace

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

TerminalKeyboard::TerminalKeyboard(Terminal& terminal)
    : terminal_(terminal), input_(terminal, EscapeDelayFromEnvironment()) {}

void TerminalKeyboard::ParseOne() {
  const std::optional<KeyEvent> key = ParseKey(input_);
  if (!key) return;
  // Behind the too-small notice the program is not seen: a key there is not queued for it,
  // and Esc, q and Ctrl+C end it.
  if (terminal_.ShowsTooSmallNotice()) {
    const bool ends = (key->key == Key::Esc && key->mods == 0) ||
                      (key->key == Key::Char && key->mods == 0 && (key->ch == 'q' || key->ch == 'Q')) ||
                      (key->key == Key::Char && key->mods == kModCtrl && key->ch == 'c');
    if (ends) terminal_.EndFromTooSmallNotice();
    return;
  }
  if (const std::optional<uint16_t> code = BiosCode(*key)) keys_.push_back(*code);
}

uint16_t TerminalKeyboard::ReadKey() {
  terminal_.Present();  // also when a key is already waiting
  while (keys_.empty()) {
    if (!input_.Fill(-1)) {
      if (input_.closed()) terminal_.InputClosed();
      continue;
    }
    while (input_.Buffered() && keys_.empty()) ParseOne();
  }
  const uint16_t key = keys_.front();
  keys_.pop_front();
  return key;
}

bool TerminalKeyboard::KeyPressed() {
  while (keys_.empty() && input_.Fill(0)) ParseOne();
  return !keys_.empty();
}

}  // namespace zipnav
