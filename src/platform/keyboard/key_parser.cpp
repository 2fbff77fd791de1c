#include "platform/keyboard/key_parser.h"

#include <algorithm>
#include <span>
#include <vector>

namespace zipnav {

void StringInput::Unget(uint8_t byte) {
  if (pos_ > 0) {
    bytes_[--pos_] = static_cast<char>(byte);
  } else {
    bytes_.insert(bytes_.begin(), static_cast<char>(byte));
  }
}

namespace {

struct CodeKey {
  int code;
  Key key;
  uint8_t mods = 0;
};

// CSI n ~ (and rxvt's CSI n ^ / $ / @).
constexpr CodeKey kNumberKeys[] = {
    {1, Key::Home},  // VT220 Find: tmux, screen, the Linux console, PuTTY
    {2, Key::Ins},  {3, Key::Del},
    {4, Key::End},  // VT220 Select
    {5, Key::PgUp}, {6, Key::PgDn},
    {7, Key::Home}, {8, Key::End},  // rxvt
    {11, Key::F1},  {12, Key::F2},  {13, Key::F3},  {14, Key::F4},  // rxvt, PuTTY; kitty F3
    {15, Key::F5},  {17, Key::F6},  {18, Key::F7},  {19, Key::F8},  {20, Key::F9},
    {21, Key::F10}, {23, Key::F11}, {24, Key::F12},
    // rxvt and the Linux console send Shift+F3..F10 as F13..F20.
    {25, Key::F3, kModShift}, {26, Key::F4, kModShift}, {28, Key::F5, kModShift},
    {29, Key::F6, kModShift}, {31, Key::F7, kModShift}, {32, Key::F8, kModShift},
    {33, Key::F9, kModShift}, {34, Key::F10, kModShift},
};

// CSI [1;m] X.
constexpr CodeKey kCsiLetterKeys[] = {
    {'A', Key::Up},    {'B', Key::Down},  {'C', Key::Right}, {'D', Key::Left},
    {'E', Key::Center},  // xterm keypad 5
    {'G', Key::Center},  // the Linux console and PuTTY keypad 5
    {'F', Key::End},   {'H', Key::Home},
    {'P', Key::F1},    {'Q', Key::F2},    {'R', Key::F3},    {'S', Key::F4},
    {'Z', Key::Tab, kModShift},
    // rxvt: Shift+arrows.
    {'a', Key::Up, kModShift}, {'b', Key::Down, kModShift},
    {'c', Key::Right, kModShift}, {'d', Key::Left, kModShift},
};

// SS3 X: application cursor keys, F1-F4, the application keypad.
constexpr CodeKey kSs3Keys[] = {
    {'A', Key::Up},       {'B', Key::Down},    {'C', Key::Right},  {'D', Key::Left},
    {'E', Key::Center},   {'F', Key::End},     {'H', Key::Home},
    {'P', Key::F1},       {'Q', Key::F2},      {'R', Key::F3},     {'S', Key::F4},
    {'M', Key::KpEnter},  {'j', Key::KpMultiply}, {'k', Key::KpPlus}, {'m', Key::KpMinus},
    {'n', Key::KpDecimal}, {'o', Key::KpDivide},
    {'p', Key::Kp0}, {'q', Key::Kp1}, {'r', Key::Kp2}, {'s', Key::Kp3}, {'t', Key::Kp4},
    {'u', Key::Kp5}, {'v', Key::Kp6}, {'w', Key::Kp7}, {'x', Key::Kp8}, {'y', Key::Kp9},
    // rxvt: Ctrl+arrows.
    {'a', Key::Up, kModCtrl}, {'b', Key::Down, kModCtrl},
    {'c', Key::Right, kModCtrl}, {'d', Key::Left, kModCtrl},
};

// Key numbers of the kitty protocol and modifyOtherKeys that are not characters.
constexpr CodeKey kCodepointKeys[] = {
    {27, Key::Esc},  {13, Key::Enter}, {9, Key::Tab}, {127, Key::Backspace}, {8, Key::Backspace},
    {57399, Key::Kp0}, {57400, Key::Kp1}, {57401, Key::Kp2}, {57402, Key::Kp3},
    {57403, Key::Kp4}, {57404, Key::Kp5}, {57405, Key::Kp6}, {57406, Key::Kp7},
    {57407, Key::Kp8}, {57408, Key::Kp9},
    {57409, Key::KpDecimal}, {57410, Key::KpDivide}, {57411, Key::KpMultiply},
    {57412, Key::KpMinus}, {57413, Key::KpPlus}, {57414, Key::KpEnter},
    // The keypad without Num Lock works as the grey keys.
    {57417, Key::Left}, {57418, Key::Right}, {57419, Key::Up}, {57420, Key::Down},
    {57421, Key::PgUp}, {57422, Key::PgDn}, {57423, Key::Home}, {57424, Key::End},
    {57425, Key::Ins}, {57426, Key::Del}, {57427, Key::Center},
};

const CodeKey* Find(std::span<const CodeKey> table, int code) {
  for (const CodeKey& entry : table)
    if (entry.code == code) return &entry;
  return nullptr;
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
uint8_t XtermMods(int param) {
  const int bits = param > 0 ? param - 1 : 0;
  return static_cast<uint8_t>((bits & 1 ? kModShift : 0) | (bits & 10 ? kModAlt : 0) |
                              (bits & 4 ? kModCtrl : 0));
}

// kitty's: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Super, 16 Hyper, 32 Meta, 64 Caps, 128 Num Lock).
uint8_t KittyMods(int param) {
  const int bits = param > 0 ? param - 1 : 0;
  return static_cast<uint8_t>((bits & 1 ? kModShift : 0) | (bits & 34 ? kModAlt : 0) |
                              (bits & 4 ? kModCtrl : 0));
}

KeyEvent WithAlt(KeyEvent event) {
  event.mods |= kModAlt;
  return event;
}

KeyEvent CharKey(char32_t ch, uint8_t mods = 0) { return KeyEvent{Key::Char, mods, ch}; }

// A plain byte below 0x80.
KeyEvent FromByte(uint8_t byte) {
  switch (byte) {
    case 0x0D: return KeyEvent{Key::Enter};
    case 0x09: return KeyEvent{Key::Tab};
    case 0x7F:
    case 0x08: return KeyEvent{Key::Backspace};  // terminals send either for Backspace
    case 0x00: return CharKey(' ', kModCtrl);     // Ctrl+Space (also Ctrl+@)
    case 0x1C: return CharKey('\\', kModCtrl);
    case 0x1D: return CharKey(']', kModCtrl);
    case 0x1E: return CharKey('6', kModCtrl);
    case 0x1F: return CharKey('-', kModCtrl);
    default: break;
  }
  if (byte <= 0x1A) return CharKey(static_cast<char32_t>('a' + byte - 1), kModCtrl);
  return CharKey(byte);
}

// A key number of the kitty protocol or of modifyOtherKeys.
std::optional<KeyEvent> FromCodepoint(int code, uint8_t mods) {
  if (const CodeKey* entry = Find(kCodepointKeys, code)) return KeyEvent{entry->key, mods};
  // Surrogates are no characters, here as in UTF-8 input.
  if (code < 0x20 || (code >= 0xD800 && code <= 0xDFFF) || (code >= 0xE000 && code <= 0xF8FF) ||
      code > 0x10FFFF)
    return std::nullopt;
  char32_t ch = static_cast<char32_t>(code);
  // kitty names the unshifted key.
  if (mods == kModShift && ch >= 'a' && ch <= 'z') ch -= 'a' - 'A';
  return CharKey(ch, mods);
}

std::optional<KeyEvent> ParseUtf8(ByteInput& input, int lead) {
  int extra;
  char32_t cp;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07;
  } else {
    return std::nullopt;
  }
  for (int i = 0; i < extra; ++i) {
    const int next = input.Get();
    if (next < 0) return std::nullopt;
    if ((next & 0xC0) != 0x80) {
      input.Unget(static_cast<uint8_t>(next));
      return std::nullopt;
    }
    cp = cp << 6 | (next & 0x3F);
  }
  constexpr char32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kShortest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return CharKey(cp);
}

struct Param {
  int value = -1;  // -1: left out
  int sub = -1;    // after a colon (kitty's event type)
};

std::vector<Param> SplitParams(std::string_view text) {
  std::vector<Param> params;
  if (text.empty()) return params;
  params.emplace_back();
  bool in_sub = false;
  for (char c : text) {
    if (c == ';') {
      params.emplace_back();
      in_sub = false;
    } else if (c == ':') {
      if (in_sub) continue;  // only the first sub-parameter matters here
      in_sub = true;
    } else if (c >= '0' && c <= '9') {
      int& field = in_sub ? params.back().sub : params.back().value;
      field = field < 0 ? c - '0' : (field > 9999999 ? field : field * 10 + (c - '0'));
    }
  }
  return params;
}

KeyEvent MouseKey(int code, bool press, int col, int row) {
  KeyEvent event{Key::Mouse};
  // Shift, Meta and Ctrl ride in bits 2-4; they change nothing here.
  event.mouse = MouseReport{code & ~0x1C, press, col, row};
  return event;
}

// SGR 1006: CSI < b ; x ; y M for a press, m for a release.
std::optional<KeyEvent> SgrMouse(std::string_view params, bool press) {
  const std::vector<Param> p = SplitParams(params.substr(1));
  if (p.size() != 3 || p[0].value < 0 || p[1].value < 1 || p[2].value < 1) return std::nullopt;
  return MouseKey(p[0].value, press, p[1].value, p[2].value);
}

// The older X10/1000 form, CSI M and three bytes of 32 + value, where SGR is not known (the
// Linux console): button 3 is a release.
std::optional<KeyEvent> X10Mouse(ByteInput& input) {
  int bytes[3];
  for (int& byte : bytes) {
    byte = input.Get();
    if (byte < 32) return std::nullopt;
  }
  const int code = bytes[0] - 32;
  if (bytes[1] == 32 || bytes[2] == 32) return std::nullopt;
  const bool release = (code & 3) == 3 && !(code & 64);
  return MouseKey(release ? code & ~3 : code, !release, bytes[1] - 32, bytes[2] - 32);
}

std::optional<KeyEvent> ParseCsi(ByteInput& input) {
  int c = input.Get();
  if (c < 0) return CharKey('[', kModAlt);  // ESC [ alone: Alt+[
  if (c == '[') {
    // The Linux console: F1-F5 as CSI [A..E.
    const int letter = input.Get();
    if (letter >= 'A' && letter <= 'E') return KeyEvent{static_cast<Key>(static_cast<int>(Key::F1) + letter - 'A')};
    if (letter == 0x1B) input.Unget(0x1B);
    return std::nullopt;
  }
  // No key or report we know is longer: a longer sequence is read to its end and dropped,
  // its parameters never kept past the bound.
  constexpr size_t kMaxParams = 32;
  std::string params;
  bool overlong = false;
  while (c >= 0x30 && c <= 0x3F) {
    if (params.size() < kMaxParams) params += static_cast<char>(c);
    else overlong = true;
    c = input.Get();
  }
  bool intermediates = false;
  while (c >= 0x20 && c <= 0x2F) {
    if (c == '$') {
      // rxvt ends Shift+key with '$'; elsewhere '$' is an intermediate before a final.
      const int next = input.Get();
      if (next < 0x40 || next > 0x7E) {
        if (next >= 0) input.Unget(static_cast<uint8_t>(next));
        break;
      }
      intermediates = true;
      c = next;
      break;
    }
    intermediates = true;
    c = input.Get();
  }
  if (c < 0) return std::nullopt;  // cut off: dropped whole
  if (c != '$' && (c < 0x40 || c > 0x7E)) {
    if (c == 0x1B) input.Unget(0x1B);  // a new sequence starts
    return std::nullopt;
  }
  if (overlong) return std::nullopt;
  if (!intermediates && !params.empty()) {
    if (params[0] == '<' && (c == 'M' || c == 'm')) return SgrMouse(params, c == 'M');
    if (params[0] == '?' && c == 'u') return KeyEvent{Key::KittyFlags};
    if (params[0] == '?' && c == 'c') return KeyEvent{Key::DeviceAttributes};
  }
  // Other replies (private markers) and anything with intermediates are no keys.
  if (intermediates || (!params.empty() && params[0] >= '<')) return std::nullopt;
  if (c == 'M' && params.empty()) return X10Mouse(input);

  const std::vector<Param> p = SplitParams(params);
  auto param = [&](size_t i, int fallback) { return i < p.size() && p[i].value >= 0 ? p[i].value : fallback; };
  switch (c) {
    case '~':
    case '^':
    case '$':
    case '@': {
      const int number = param(0, -1);
      if (c == '~' && number == 27 && p.size() >= 3)  // modifyOtherKeys
        return FromCodepoint(param(2, -1), XtermMods(param(1, 1)));
      const CodeKey* entry = Find(kNumberKeys, number);
      if (!entry) return std::nullopt;
      uint8_t mods = entry->mods | XtermMods(param(1, 1));
      if (c == '^') mods |= kModCtrl;
      if (c == '$') mods |= kModShift;
      if (c == '@') mods |= kModCtrl | kModShift;
      return KeyEvent{entry->key, mods};
    }
    case 'u':
      if (p.size() > 1 && p[1].sub == 3) return std::nullopt;  // a key release
      return FromCodepoint(param(0, -1), KittyMods(param(1, 1)));
    default: {
      // CSI 1;m X only: CSI 12;40R is a cursor report, not Ctrl+F3.
      if (param(0, 1) != 1) return std::nullopt;
      const CodeKey* entry = Find(kCsiLetterKeys, c);
      if (!entry) return std::nullopt;
      return KeyEvent{entry->key, static_cast<uint8_t>(entry->mods | XtermMods(param(1, 1)))};
    }
  }
}

std::optional<KeyEvent> ParseSs3(ByteInput& input) {
  int c = input.Get();
  if (c < 0) return CharKey('O', kModAlt);  // ESC O alone: Alt+O
  int mods = 0;  // old xterm: SS3 5 P for Ctrl+F1
  while (c >= '0' && c <= '9') {
    mods = mods > 99 ? mods : mods * 10 + (c - '0');
    c = input.Get();
  }
  if (c < 0) return std::nullopt;
  const CodeKey* entry = Find(kSs3Keys, c);
  if (!entry) return std::nullopt;
  return KeyEvent{entry->key, static_cast<uint8_t>(entry->mods | XtermMods(mods ? mods : 1))};
}

// Whether an SGR answer holds the probe colour in 24-bit form: 38;2;1;2;3 or 38:2::1:2:3
// (an empty or given colour space between), not a palette colour it was turned into.
bool HoldsDirectColour(std::string_view sgr) {
  std::vector<int> numbers;
  size_t start = 0;
  while (start <= sgr.size()) {
    const size_t end = std::min(sgr.find_first_of(";:", start), sgr.size());
    const std::string_view field = sgr.substr(start, end - start);
    if (!field.empty()) {
      int n = 0;
      for (char c : field) {
        if (c < '0' || c > '9') return false;
        n = std::min(n * 10 + (c - '0'), 999);
      }
      numbers.push_back(n);
    }
    start = end + 1;
  }
  const std::vector<int> rgb = {1, 2, 3};
  for (size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] != 38 || numbers[i + 1] != 2) continue;
    for (size_t skip : {size_t{0}, size_t{1}})
      if (i + 2 + skip + 3 <= numbers.size() &&
          std::equal(rgb.begin(), rgb.end(), numbers.begin() + static_cast<long>(i + 2 + skip)))
        return true;
  }
  return false;
}

// ESC P starts either Alt+P or a device control string. Those we ask for are the DECRQSS
// answers, DCS 0|1 $ r ... ST (the cursor shape "n SP q", the pen "... m"), and XTVERSION's
// DCS > | name ST; anything else after ESC P is Alt+P with the bytes after it read again as
// keys.
std::optional<KeyEvent> ParseDcs(ByteInput& input) {
  constexpr std::string_view kStarts[] = {"0$r", "1$r", ">|"};
  auto starts_one = [&](std::string_view read) {
    return std::any_of(std::begin(kStarts), std::end(kStarts),
                       [&](std::string_view start) { return start.starts_with(read); });
  };
  auto is_one = [&](std::string_view read) {
    return std::find(std::begin(kStarts), std::end(kStarts), read) != std::end(kStarts);
  };
  std::string read;
  while (!is_one(read)) {
    const int c = input.Get();
    if (c < 0) break;
    read += static_cast<char>(c);
    if (!starts_one(read)) break;
  }
  if (!is_one(read)) {
    for (auto it = read.rbegin(); it != read.rend(); ++it) input.Unget(static_cast<uint8_t>(*it));
    return CharKey('P', kModAlt);
  }
  // The answer, bounded: up to ST (ESC \) or a cut-off.
  std::string body;
  for (int c = input.Get(); c >= 0 && c != 0x9C && body.size() < 64; c = input.Get()) {
    if (c == 0x1B) {
      if (input.Get() < 0) return std::nullopt;
      break;
    }
    body += static_cast<char>(c);
  }
  if (read == ">|") {
    KeyEvent event{Key::TerminalName};
    event.text = body;
    return event;
  }
  const bool valid = read[0] == '1';
  if (body.ends_with("m")) {
    KeyEvent event{Key::PenAnswer};
    event.number = valid && HoldsDirectColour(std::string_view(body).substr(0, body.size() - 1));
    return event;
  }
  if (!valid || body.size() < 3 || !body.ends_with(" q")) return std::nullopt;
  int number = 0;
  for (char c : body.substr(0, body.size() - 2)) {
    if (c < '0' || c > '9') return std::nullopt;
    number = std::min(number * 10 + (c - '0'), 99);
  }
  KeyEvent event{Key::CursorStyle};
  event.number = number;
  return event;
}

std::optional<KeyEvent> ParseFrom(ByteInput& input, int byte);

std::optional<KeyEvent> ParseEscape(ByteInput& input) {
  int c = input.Get();
  // rxvt, PuTTY: Alt+F1 as ESC ESC [11~. Any run of ESCs is one Alt, read in a loop so that
  // a flood of them cannot exhaust the stack.
  bool alt = false;
  for (; c == 0x1B; c = input.Get()) alt = true;
  std::optional<KeyEvent> key;
  if (c < 0) {
    key = KeyEvent{Key::Esc};  // nothing followed within the delay
  } else if (c == '[') {
    key = ParseCsi(input);
  } else if (c == 'O') {
    key = ParseSs3(input);
  } else if (c == 'P' && !alt) {
    key = ParseDcs(input);
    if (key && key->key != Key::Char) return key;  // an answer, not Alt+P
  } else {
    key = ParseFrom(input, c);
    alt = true;
  }
  if (key && alt) key = WithAlt(*key);
  return key;
}

// The key whose first byte has been read.
std::optional<KeyEvent> ParseFrom(ByteInput& input, int byte) {
  if (byte == 0x1B) return ParseEscape(input);
  if (byte >= 0x80) return ParseUtf8(input, byte);
  return FromByte(static_cast<uint8_t>(byte));
}

}  // namespace

ParsedKey ParseKey(ByteInput& input) {
  const int byte = input.Get();
  if (byte < 0) return {ParsedKey::kNothingYet};
  if (const std::optional<KeyEvent> key = ParseFrom(input, byte)) return {ParsedKey::kKey, *key};
  return {ParsedKey::kDropped};
}

KeyEvent EightBitMetaAsAlt(const KeyEvent& key) {
  if (key.key != Key::Char || key.mods != 0) return key;
  const char32_t ch = key.ch;
  if ((ch >= 0x80 && ch <= 0x9F) || (ch >= 0xC0 && ch <= 0xDE) || (ch >= 0xE0 && ch <= 0xFF))
    return WithAlt(FromByte(static_cast<uint8_t>(ch - 0x80)));
  return key;
}

}  // namespace zipnav
