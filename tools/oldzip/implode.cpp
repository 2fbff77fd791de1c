// Implode (method 6): a 4 KB or 8 KB sliding window whose literals, lengths and distances
// are coded with Shannon-Fano trees sent as run-length coded bit lengths.
#include <array>

#include "oldzip/decoders.h"

namespace zipnav::oldzip {
namespace {

constexpr int kMaxBits = 16;

// A Shannon-Fano code rebuilt from its bit lengths. The codes are the canonical ones with
// every bit inverted, read from their top bit down.
class ShannonFano {
 public:
  // Reads the tree of n values; false if it is malformed, does not hold exactly n values,
  // or does not form a complete code.
  bool Read(BitReader& in, int n) {
    uint32_t pairs = 0;
    if (!in.Read(8, pairs)) return false;
    std::array<uint8_t, 256> lengths{};
    int filled = 0;
    for (uint32_t i = 0; i <= pairs; ++i) {
      uint32_t pair = 0;
      if (!in.Read(8, pair)) return false;
      const int run = static_cast<int>(pair >> 4) + 1;
      const uint8_t bits = static_cast<uint8_t>((pair & 0x0F) + 1);
      if (filled + run > n) return false;
      for (int k = 0; k < run; ++k) lengths[filled++] = bits;
    }
    if (filled != n) return false;

    counts_.fill(0);
    for (int i = 0; i < n; ++i) ++counts_[lengths[i]];
    int64_t left = 1;
    for (int bits = 1; bits <= kMaxBits; ++bits) {
      left = left * 2 - counts_[bits];
      if (left < 0) return false;
    }
    if (left != 0) return false;

    std::array<int, kMaxBits + 2> offset{};
    for (int bits = 1; bits <= kMaxBits; ++bits) offset[bits + 1] = offset[bits] + counts_[bits];
    for (int i = 0; i < n; ++i) symbols_[offset[lengths[i]]++] = static_cast<uint8_t>(i);
    return true;
  }

  bool Decode(BitReader& in, uint32_t& symbol) const {
    int code = 0;
    int first = 0;
    int index = 0;
    for (int bits = 1; bits <= kMaxBits; ++bits) {
      uint32_t bit = 0;
      if (!in.Read(1, bit)) return false;
      code |= static_cast<int>(bit ^ 1);
      const int count = counts_[bits];
      if (code - first < count) {
        symbol = symbols_[index + code - first];
        return true;
      }
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    return false;  // not reached with a complete code
  }

 private:
  std::array<int, kMaxBits + 1> counts_{};
  std::array<uint8_t, 256> symbols_{};
};

}  // namespace

Result Explode(bool window_8k, bool literal_tree, std::span<const uint8_t> compressed,
               Output& out) {
  BitReader in(compressed);
  ShannonFano literals;
  ShannonFano lengths;
  ShannonFano distances;
  if (literal_tree && !literals.Read(in, 256)) return Result::kCorrupt;
  if (!lengths.Read(in, 64) || !distances.Read(in, 64)) return Result::kCorrupt;

  const int low_distance_bits = window_8k ? 7 : 6;
  const uint32_t min_match = literal_tree ? 3 : 2;
  while (!out.Full()) {
    uint32_t is_literal = 0;
    if (!in.Read(1, is_literal)) return Result::kCorrupt;
    if (is_literal != 0) {
      uint32_t byte = 0;
      if (!(literal_tree ? literals.Decode(in, byte) : in.Read(8, byte))) {
        return Result::kCorrupt;
      }
      out.Put(static_cast<uint8_t>(byte));
      continue;
    }
    uint32_t low = 0;
    uint32_t high = 0;
    uint32_t length = 0;
    if (!in.Read(low_distance_bits, low) || !distances.Decode(in, high) ||
        !lengths.Decode(in, length)) {
      return Result::kCorrupt;
    }
    if (length == 63) {
      uint32_t extra = 0;
      if (!in.Read(8, extra)) return Result::kCorrupt;
      length += extra;
    }
    out.Copy(((high << low_distance_bits) | low) + 1, length + min_match);
  }
  return Result::kOk;
}

}  // namespace zipnav::oldzip
