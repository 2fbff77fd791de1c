#pragma once
// Terminal bytes -> keys. A pure parser over a small get/unget input, so it runs on a
// string as well as on a tty: xterm and VT220 (CSI n~, CSI 1;m X, SS3), rxvt and PuTTY
// (CSI 11~.., $ ^ @ suffixes), the Linux console (CSI [A..E), tmux and screen,
// modifyOtherKeys (CSI 27;m;k~), the kitty protocol (CSI code;m u), ESC as Alt, UTF-8;
// mouse reports (SGR CSI < b;x;y M/m and the older CSI M bxy) and the terminal's answers
// to the start-up queries.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zipnav {

// One canonical form for every key, whatever the terminal sent.
enum class Key : uint8_t {
  Char,  // a character: KeyEvent::ch
  Esc, Enter, Tab, Backspace,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
  Center,  // keypad 5 without Num Lock
  // The keypad, where the terminal tells it apart from the main keys.
  Kp0, Kp1, Kp2, Kp3, Kp4, Kp5, Kp6, Kp7, Kp8, Kp9,
  KpDecimal, KpDivide, KpMultiply, KpMinus, KpPlus, KpEnter,
  // Not keys: what the terminal reports.
  Mouse,             // KeyEvent::mouse
  KittyFlags,        // CSI ? flags u: the kitty keyboard protocol is answered
  DeviceAttributes,  // CSI ? ... c: the answer that ends the start-up queries
  CursorStyle,       // DECRQSS answer DCS 1 $ r n SP q ST: the cursor shape, n in KeyEvent::number
  // DECRQSS answer about the pen, DCS 0|1 $ r ... m ST, to the probe colour 1,2,3 set in
  // 24-bit form: KeyEvent::number 1 when the terminal kept it as such (takes direct colour).
  PenAnswer,
  TerminalName,      // XTVERSION's answer DCS > | name ST: the name in KeyEvent::text
};

inline constexpr uint8_t kModShift = 1, kModAlt = 2, kModCtrl = 4;

// A mouse report: buttons 0-2, the wheel as 64 (up) and 65 (down), 32 added for motion;
// 1-based cell.
struct MouseReport {
  int button = 0;
  bool press = true;  // false: a button released
  int col = 0, row = 0;
  bool operator==(const MouseReport&) const = default;
};

struct KeyEvent {
  Key key = Key::Char;
  uint8_t mods = 0;
  char32_t ch = 0;      // Key::Char only
  MouseReport mouse{};  // Key::Mouse only
  int number = 0;       // Key::CursorStyle and Key::PenAnswer only
  std::string text = {};  // Key::TerminalName only
  bool operator==(const KeyEvent&) const = default;
};

class ByteInput {
 public:
  virtual ~ByteInput() = default;
  // The next byte, or -1 when none arrives within the escape delay.
  virtual int Get() = 0;
  // Puts a byte back: the next Get returns it.
  virtual void Unget(uint8_t byte) = 0;
};

// Bytes from a string: the end of the string reads as the escape delay passing.
class StringInput : public ByteInput {
 public:
  explicit StringInput(std::string_view bytes) : bytes_(bytes) {}
  int Get() override { return pos_ < bytes_.size() ? static_cast<uint8_t>(bytes_[pos_++]) : -1; }
  void Unget(uint8_t byte) override;
  bool AtEnd() const { return pos_ >= bytes_.size(); }

 private:
  std::string bytes_;
  size_t pos_ = 0;
};

// What one read gave: a key; nothing yet (no byte was waiting); or bytes read that make no
// key (an unknown, overlong or cut-off sequence, malformed UTF-8), consumed whole, never typed.
struct ParsedKey {
  enum Outcome : uint8_t { kNothingYet, kDropped, kKey };
  Outcome outcome = kNothingYet;
  KeyEvent event{};  // kKey only

  explicit operator bool() const { return outcome == kKey; }
  const KeyEvent& operator*() const { return event; }
  const KeyEvent* operator->() const { return &event; }
  std::optional<KeyEvent> key() const { return outcome == kKey ? std::optional(event) : std::nullopt; }
};

// Reads one key.
ParsedKey ParseKey(ByteInput& input);

// xterm's default 8-bit meta sets the top bit of the character for Alt, which reaches us as
// a Latin-1 character (Alt+h as U+00E8, Alt+Enter as U+008D). Where no text is typed, such
// a character is the Alt key it stands for: U+00C0..U+00DE, U+00E0..U+00FF and the C1
// controls become Alt with the character 0x80 lower. Any other key is given back as it is.
KeyEvent EightBitMetaAsAlt(const KeyEvent& key);

}  // namespace zipnav
