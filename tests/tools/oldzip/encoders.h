// Encoders for the old methods, only to make test archives: valid streams, not small ones.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zipnav::oldzip::testing {

struct ShrinkOptions {
  // Also clear after this many new codes, before the table is full (0: only when full).
  int clear_every = 0;
};
struct ShrinkStats {
  int partial_clears = 0;
  int max_code_size = 9;
};
std::vector<uint8_t> Shrink(std::span<const uint8_t> data, ShrinkOptions options = {},
                            ShrinkStats* stats = nullptr);

// factor: 1..4 (methods 2..5).
std::vector<uint8_t> Reduce(int factor, std::span<const uint8_t> data);

// The general purpose flag bits Implode uses.
constexpr uint16_t kImplode8k = 2;
constexpr uint16_t kImplodeLiteralTree = 4;
std::vector<uint8_t> Implode(uint16_t flags, std::span<const uint8_t> data);

}  // namespace zipnav::oldzip::testing
