#pragma once
// A window's colours: 31 attribute pairs, each a colour byte and a monochrome byte. A
// window takes a copy when it is created.
#include <array>
#include <cstdint>

namespace zipnav {

struct ColourSet {
  // The pairs whose use is fixed.
  enum Pair : int {
    kText = 0,          // interior and text written into it; list entries
    kFrame = 2,
    kTitle = 3,
    kShadow = 4,
    kSelected = 20,     // list entry under the selection bar
    kThirdKind = 21,    // list entries of the third kind
    kAlternate = 23,    // alternate list entry (a marked one)
    kAlternateSelected = 24,
  };
  std::array<uint8_t, 62> bytes{};

  uint8_t Colour(int pair) const { return bytes[2 * pair]; }
  void SetPair(int pair, uint8_t colour, uint8_t mono) {
    bytes[2 * pair] = colour;
    bytes[2 * pair + 1] = mono;
  }
};

}  // namespace zipnav
