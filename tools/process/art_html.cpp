#include "tools/process/art_html.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/dos/cp437.h"
#include "platform/dos/vga_palette.h"

namespace zipnav::process {

namespace {

constexpr uint8_t kDefaultColours = 0x07;  // light grey on black
// Bounds on what a cursor sequence can make: a description is a screen or two.
constexpr int kMaxColumns = 400;
constexpr int kMaxRows = 2000;
// A control sequence longer than this is no sequence a terminal would take: dropped.
constexpr size_t kMaxSequence = 64;

void AppendEscaped(std::string& out, char32_t cp) {
  switch (cp) {
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    case '"': out += "&quot;"; return;
    case '\'': out += "&#39;"; return;
    default: AppendUtf8(out, cp);
  }
}

// BIOS colours keep blue in bit 0 and red in bit 2; ANSI the other way round.
uint8_t FromAnsi(int n) { return static_cast<uint8_t>((n & 2) | (n & 1) << 2 | (n & 4) >> 2); }

struct Cell {
  uint8_t ch = ' ';
  uint8_t colours = kDefaultColours;
};

// The text drawn as ANSI.SYS would draw it on a screen that never scrolls away.
class Grid {
 public:
  explicit Grid(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
      const uint8_t c = static_cast<uint8_t>(text[i]);
      if (c == 0x1A) break;
      if (c == '\r') col_ = 0;
      else if (c == '\n') Move(row_ + 1, 0);
      else if (c == 0x1B) i = Escape(text, i);
      else Put(c);
    }
    while (!rows_.empty() && rows_.back().empty()) rows_.pop_back();
  }
  const std::vector<std::vector<Cell>>& rows() const { return rows_; }

 private:
  void Move(int row, int col) {
    row_ = std::clamp(row, 0, kMaxRows - 1);
    col_ = std::clamp(col, 0, kMaxColumns - 1);
  }
  std::vector<Cell>& Row() {
    if (rows_.size() <= static_cast<size_t>(row_)) rows_.resize(row_ + 1);
    return rows_[row_];
  }
  void Put(uint8_t ch) {
    std::vector<Cell>& row = Row();
    if (row.size() <= static_cast<size_t>(col_)) row.resize(col_ + 1);
    row[col_] = {ch, Colours()};
    if (col_ < kMaxColumns - 1) ++col_;
  }
  uint8_t Colours() const {
    uint8_t fg = static_cast<uint8_t>(fg_ | (bold_ ? 8 : 0));
    uint8_t bg = static_cast<uint8_t>(bg_ | (blink_ ? 8 : 0));  // iCE colours, as BBS art means it
    if (reverse_) std::swap(fg, bg);
    return static_cast<uint8_t>(fg | bg << 4);
  }
  void Sgr(const std::vector<int>& params) {
    if (params.empty()) return Sgr({0});
    for (const int p : params) {
      if (p == 0) fg_ = 7, bg_ = 0, bold_ = blink_ = reverse_ = false;
      else if (p == 1) bold_ = true;
      else if (p == 22) bold_ = false;
      else if (p == 5 || p == 6) blink_ = true;
      else if (p == 25) blink_ = false;
      else if (p == 7) reverse_ = true;
      else if (p == 27) reverse_ = false;
      else if (p >= 30 && p <= 37) fg_ = FromAnsi(p - 30);
      else if (p == 39) fg_ = 7;
      else if (p >= 40 && p <= 47) bg_ = FromAnsi(p - 40);
      else if (p == 49) bg_ = 0;
      else if (p >= 90 && p <= 97) fg_ = FromAnsi(p - 90), bold_ = true;
      else if (p >= 100 && p <= 107) bg_ = FromAnsi(p - 100), blink_ = true;
    }
  }
  void Csi(char final, const std::vector<int>& params) {
    const int n = params.empty() || params[0] == 0 ? 1 : params[0];
    switch (final) {
      case 'm': Sgr(params); break;
      case 'A': Move(row_ - n, col_); break;
      case 'B': Move(row_ + n, col_); break;
      case 'C': Move(row_, col_ + n); break;
      case 'D': Move(row_, col_ - n); break;
      case 'H':
      case 'f': Move((params.size() > 0 && params[0] ? params[0] : 1) - 1,
                     (params.size() > 1 && params[1] ? params[1] : 1) - 1); break;
      case 's': saved_row_ = row_, saved_col_ = col_; break;
      case 'u': Move(saved_row_, saved_col_); break;
      case 'J':
        if (!params.empty() && params[0] == 2) rows_.clear(), Move(0, 0);
        break;
      case 'K': {
        std::vector<Cell>& row = Row();
        if (row.size() > static_cast<size_t>(col_)) row.resize(col_);
        break;
      }
      default: break;  // anything else changes nothing a page can show
    }
  }
  // The sequence that starts with the ESC at i, consumed; the index of its last byte.
  size_t Escape(std::string_view text, size_t i) {
    if (i + 1 >= text.size()) return i;
    const char kind = text[i + 1];
    if (kind == '[') {
      std::vector<int> params;
      int value = -1;
      for (size_t j = i + 2; j < text.size() && j - i <= kMaxSequence; ++j) {
        const uint8_t c = static_cast<uint8_t>(text[j]);
        if (c >= '0' && c <= '9') value = std::min((value < 0 ? 0 : value) * 10 + (c - '0'), 9999);
        else if (c == ';') params.push_back(std::max(value, 0)), value = -1;
        else if (c >= 0x20 && c <= 0x3F) continue;  // private markers and intermediates
        else {
          if (value >= 0) params.push_back(value);
          if (c >= 0x40 && c <= 0x7E) Csi(static_cast<char>(c), params);
          return j;
        }
      }
      return std::min(text.size(), i + kMaxSequence) - 1;
    }
    // Strings (OSC, DCS, APC, PM, SOS) run to BEL or ESC \; other escapes are two bytes.
    if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
      for (size_t j = i + 2; j < text.size(); ++j) {
        if (text[j] == '\a') return j;
        if (text[j] == 0x1B && j + 1 < text.size() && text[j + 1] == '\\') return j + 1;
      }
      return text.size() - 1;
    }
    return i + 1;
  }

  std::vector<std::vector<Cell>> rows_;
  int row_ = 0, col_ = 0, saved_row_ = 0, saved_col_ = 0;
  uint8_t fg_ = 7, bg_ = 0;
  bool bold_ = false, blink_ = false, reverse_ = false;
};

}  // namespace

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    const size_t length = c < 0x80 ? 1 : c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    char32_t cp = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
    bool valid = length > 0 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const uint8_t next = static_cast<uint8_t>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      cp = cp << 6 | (next & 0x3F);
    }
    if (valid && ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) ||
                  (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
      valid = false;
    if (!valid || cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029)
      AppendUtf8(out, 0xFFFD);
    else
      AppendEscaped(out, cp);
    i += valid ? length : 1;
  }
  return out;
}

std::string Cp437Html(std::string_view cp437) {
  std::string out;
  for (const char c : cp437) AppendEscaped(out, Cp437ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

std::string ArtHtml(std::string_view cp437) {
  std::string out;
  const Grid grid(cp437);
  for (const std::vector<Cell>& row : grid.rows()) {
    for (size_t i = 0; i < row.size();) {
      const uint8_t colours = row[i].colours;
      const bool plain = colours == kDefaultColours;
      if (!plain) {
        char open[40];
        std::snprintf(open, sizeof open, "<span class=\"f%d b%d\">", colours & 0x0F, colours >> 4);
        out += open;
      }
      for (; i < row.size() && row[i].colours == colours; ++i) AppendEscaped(out, Cp437ToUnicode(row[i].ch));
      if (!plain) out += "</span>";
    }
    out += '\n';
  }
  return out;
}

std::string ArtText(std::string_view cp437) {
  std::string out;
  const Grid grid(cp437);
  for (const std::vector<Cell>& row : grid.rows()) {
    for (const Cell& cell : row) AppendUtf8(out, Cp437ToUnicode(cell.ch));
    out += '\n';
  }
  return out;
}

std::string PaletteCss() {
  std::string css;
  for (size_t i = 0; i < kVgaRgb.size(); ++i) {
    char rule[80];
    const auto& [r, g, b] = kVgaRgb[i];
    std::snprintf(rule, sizeof rule, ".f%zu{color:#%02x%02x%02x}.b%zu{background:#%02x%02x%02x}\n", i, r, g,
                  b, i, r, g, b);
    css += rule;
  }
  return css;
}

}  // namespace zipnav::process
