#pragma once
// A screen image as its readable source describes it (characters and colours cell by cell),
// and its packed byte string. The source format is described in images/README.md.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zipnav::images {

struct ImageCell {
  uint8_t ch = ' ';
  uint8_t attr = 0x00;
  bool operator==(const ImageCell&) const = default;
};

struct ImageSource {
  std::string name;   // the image's name in the program, e.g. "MainScreenImage"
  int start_row = 1;  // the screen row its drawing starts on
  // The written cells of each row from column 1; the cells after a row's end are not written.
  std::vector<std::vector<ImageCell>> rows;
};

// Every packed image holds exactly this many next-row codes.
inline constexpr int kNextRowCodes = 50;

// The image of a source text, or the first fault found as "line N: what is wrong".
std::variant<ImageSource, std::string> ParseImageSource(std::string_view text);

// The packed byte string: colours set before the first character, runs where they are
// shorter than literals, one next-row code after each row and trailing ones up to 50.
std::vector<uint8_t> PackImage(const ImageSource& image);

}  // namespace zipnav::images
