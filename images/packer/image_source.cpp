#include "images/packer/image_source.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include "platform/dos/cp437.h"

namespace zipnav::images {

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<int> ParseHexByte(std::string_view s) {
  if (s.size() != 2 || !std::isxdigit(static_cast<unsigned char>(s[0])) ||
      !std::isxdigit(static_cast<unsigned char>(s[1])))
    return std::nullopt;
  return std::stoi(std::string(s), nullptr, 16);
}

// The CP437 code of a code point, the glyphs of codes 0x01-0x1F (►, ◄, ↔ ...) and 0x7F
// included; control characters have none.
std::optional<uint8_t> CodeOf(char32_t cp) {
  static const auto* reverse = [] {
    auto* map = new std::map<char32_t, uint8_t>;
    for (int ch = 1; ch < 256; ++ch) (*map)[Cp437ToUnicode(static_cast<uint8_t>(ch))] = static_cast<uint8_t>(ch);
    return map;
  }();
  const auto it = reverse->find(cp);
  if (it == reverse->end()) return std::nullopt;
  return it->second;
}

// One text row as CP437 codes; nullopt when it holds a character the screen cannot show.
std::optional<std::vector<uint8_t>> DecodeTextRow(std::string_view utf8) {
  std::vector<uint8_t> codes;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    const int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2
                                                          : (lead >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + extra >= utf8.size()) return std::nullopt;
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<uint8_t>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (next & 0x3F);
    }
    const auto code = CodeOf(cp);
    if (!code) return std::nullopt;
    codes.push_back(*code);
    i += extra + 1;
  }
  return codes;
}

std::string At(size_t index, std::string_view what) {
  return "line " + std::to_string(index + 1) + ": " + std::string(what);
}

}  // namespace

std::variant<ImageSource, std::string> ParseImageSource(std::string_view text) {
  const std::vector<std::string_view> lines = SplitLines(text);
  ImageSource image;
  std::map<char, uint8_t> palette;
  size_t i = 0;

  // Header: name, start row and palette, up to the line "text".
  for (; i < lines.size(); ++i) {
    const std::string_view line = TrimRight(lines[i]);
    if (line == "text") break;
    const auto words = Words(line);
    if (words.empty() || words[0].front() == '#') continue;
    if (words[0] == "image" && words.size() == 2) {
      image.name = words[1];
    } else if (words[0] == "start-row" && words.size() == 2) {
      const std::string number(words[1]);
      if (number.find_first_not_of("0123456789") != std::string::npos || number.size() > 2 ||
          std::stoi(number) < 1 || std::stoi(number) > kRows)
        return At(i, "start-row must be a row from 1 to 25");
      image.start_row = std::stoi(number);
    } else if (words[0] == "colour" && words.size() >= 3) {
      const auto attr = ParseHexByte(words[2]);
      if (words[1].size() != 1 || !attr)
        return At(i, "a colour is one key character and two hex digits");
      if (!palette.emplace(words[1][0], static_cast<uint8_t>(*attr)).second)
        return At(i, "colour key declared twice");
    } else {
      return At(i, "expected image, start-row, colour or text");
    }
  }
  if (image.name.empty()) return std::string("no image name");
  if (i == lines.size()) return std::string("no text section");

  const size_t text_start = ++i;
  while (i < lines.size() && TrimRight(lines[i]) != "paint") ++i;
  if (i == lines.size()) return std::string("no paint section");
  const size_t text_end = i;
  const size_t paint_start = ++i;
  size_t paint_end = lines.size();
  while (paint_end > paint_start && TrimRight(lines[paint_end - 1]).empty()) --paint_end;

  const size_t row_count = std::max(text_end - text_start, paint_end - paint_start);
  if (row_count > static_cast<size_t>(kRows - image.start_row + 1))
    return At(text_start, "more rows than the screen has below the start row");

  for (size_t r = 0; r < row_count; ++r) {
    const bool has_text = text_start + r < text_end;
    const bool has_paint = paint_start + r < paint_end;
    const auto chars = DecodeTextRow(has_text ? lines[text_start + r] : std::string_view{});
    if (!chars) return At(text_start + r, "character the screen cannot show");
    const std::string_view paint = has_paint ? TrimRight(lines[paint_start + r]) : "";
    if (paint.size() > static_cast<size_t>(kColumns))
      return At(paint_start + r, "row wider than 80 cells");
    if (chars->size() > paint.size())
      return At(has_text ? text_start + r : paint_start + r,
                "character at column " + std::to_string(paint.size() + 1) + " has no colour");

    std::vector<ImageCell> row;
    for (size_t c = 0; c < paint.size(); ++c) {
      const auto colour = palette.find(paint[c]);
      if (colour == palette.end())
        return At(paint_start + r, paint[c] == ' '
                                       ? "unwritten cell inside a row (only a row's end may be)"
                                       : "undeclared colour key '" + std::string(1, paint[c]) + "'");
      row.push_back({c < chars->size() ? (*chars)[c] : uint8_t{' '}, colour->second});
    }
    image.rows.push_back(std::move(row));
  }
  return image;
}

std::vector<uint8_t> PackImage(const ImageSource& image) {
  std::vector<uint8_t> out;
  uint8_t attr = 0x00;
  bool first = true;
  auto set_attr = [&](uint8_t wanted) {
    if (first || (wanted & 0x0F) != (attr & 0x0F)) out.push_back(wanted & 0x0F);
    if (first || (wanted & 0x70) != (attr & 0x70))
      out.push_back(static_cast<uint8_t>(0x10 + ((wanted >> 4) & 0x07)));
    if ((wanted & 0x80) != (attr & 0x80)) out.push_back(0x1B);
    attr = wanted;
    first = false;
  };

  int next_rows = 0;
  for (size_t r = 0; r < image.rows.size(); ++r) {
    if (r > 0) {
      out.push_back(0x18);
      ++next_rows;
    }
    const auto& row = image.rows[r];
    for (size_t c = 0; c < row.size();) {
      const ImageCell cell = row[c];
      size_t run = 1;
      while (c + run < row.size() && run < 256 && row[c + run] == cell) ++run;
      set_attr(cell.attr);
      if (cell.ch == ' ' && run >= 3) {
        out.insert(out.end(), {0x19, static_cast<uint8_t>(run - 1)});
      } else if (cell.ch < 0x20 || run >= 4) {
        out.insert(out.end(), {0x1A, static_cast<uint8_t>(run - 1), cell.ch});
      } else {
        run = 1;
        out.push_back(cell.ch);
      }
      c += run;
    }
  }
  for (; next_rows < kNextRowCodes; ++next_rows) out.push_back(0x18);
  return out;
}

}  // namespace zipnav::images
