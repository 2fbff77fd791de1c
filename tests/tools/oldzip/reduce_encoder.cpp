// Reduce for test archives: DLE-escaped copies, then each byte coded against the follower
// set of the byte before it, with set sizes chosen per byte to spend the fewest bits.
#include <algorithm>
#include <array>

#include "tests/tools/oldzip/bit_writer.h"
#include "tests/tools/oldzip/encoders.h"
#include "tests/tools/oldzip/lz77.h"

namespace zipnav::oldzip::testing {
namespace {

constexpr uint8_t kDle = 144;

// Even a single follower costs one index bit. Sizes 2, 3 and 32 give 1, 2 and 5 bits.
int IndexBits(size_t n) {
  int bits = 1;
  while ((size_t{1} << bits) < n) ++bits;
  return bits;
}

std::vector<uint8_t> Escape(int factor, std::span<const uint8_t> data) {
  // The factor shares one byte between length and distance: factor 1 leaves 7 length bits and
  // reaches 512 back, factor 4 leaves 4 bits and reaches 4096.
  const uint32_t mask = 0xFFu >> factor;
  const uint32_t window = 256u << factor;
  // A length of 3 within 256 bytes would need V = 0, which means a literal DLE.
  auto accept = [&](uint32_t length, uint32_t distance) {
    return length > 3 || distance > 256;
  };
  std::vector<uint8_t> bytes;
  for (const Token& t : FindMatches(data, window, 3, mask + 255 + 3, accept)) {
    if (t.length == 0) {
      bytes.push_back(t.literal);
      if (t.literal == kDle) bytes.push_back(0);
      continue;
    }
    const uint32_t length = t.length - 3;
    // With factor 2, a copy of 10 bytes from 600 back has length 7 and distance 599, which is 2 *
    // 256 + 87. It becomes 144, 135, 87.
    const uint32_t high = ((t.distance - 1) >> 8) << (8 - factor);
    bytes.push_back(kDle);
    if (length < mask) {
      bytes.push_back(static_cast<uint8_t>(high | length));
    } else {
      bytes.push_back(static_cast<uint8_t>(high | mask));
      // The cap passed to FindMatches keeps this at 255 or less; a length equal to the mask still
      // sends a 0 here.
      bytes.push_back(static_cast<uint8_t>(length - mask));
    }
    bytes.push_back(static_cast<uint8_t>((t.distance - 1) & 0xFF));
  }
  return bytes;
}

}  // namespace

std::vector<uint8_t> Reduce(int factor, std::span<const uint8_t> data) {
  const std::vector<uint8_t> bytes = Escape(factor, data);

  std::vector<std::array<uint32_t, 256>> pairs(256);
  // The first byte is coded as if a 0 came before it, both here and in the writing pass.
  uint8_t last = 0;
  for (uint8_t b : bytes) {
    ++pairs[last][b];
    last = b;
  }
  std::array<std::vector<uint8_t>, 256> sets;
  for (int j = 0; j < 256; ++j) {
    std::vector<uint8_t> order(256);
    for (int b = 0; b < 256; ++b) order[b] = static_cast<uint8_t>(b);
    // Ties stay in byte order, so the same input gives the same sets.
    std::stable_sort(order.begin(), order.end(),
                     [&](uint8_t a, uint8_t b) { return pairs[j][a] > pairs[j][b]; });
    uint64_t total = 0;
    for (uint32_t n : pairs[j]) total += n;
    uint64_t best_cost = total * 8;  // no set: every byte in 8 bits
    size_t best_size = 0;
    uint64_t inside = 0;
    for (size_t k = 1; k <= 32 && pairs[j][order[k - 1]] > 0; ++k) {
      inside += pairs[j][order[k - 1]];
      // A member costs a flag and an index, any other byte a flag and 8 bits, and each listed
      // follower 8 bits. Ten of 'b' among 12 bytes cost 20 + 18 + 8 = 46 bits with a set of one,
      // against 96 without.
      const uint64_t cost = inside * (1 + IndexBits(k)) + (total - inside) * 9 + k * 8;
      if (cost < best_cost) {
        best_cost = cost;
        best_size = k;
      }
    }
    sets[j].assign(order.begin(), order.begin() + static_cast<long>(best_size));
  }

  BitWriter out;
  for (int j = 255; j >= 0; --j) {
    out.Put(static_cast<uint32_t>(sets[j].size()), 6);
    for (uint8_t b : sets[j]) out.Put(b, 8);
  }
  last = 0;
  for (uint8_t b : bytes) {
    const std::vector<uint8_t>& set = sets[last];
    // An empty set has no flag bit, which is why the cost above starts from 8 bits a byte, not 9.
    if (set.empty()) {
      out.Put(b, 8);
    } else if (auto it = std::find(set.begin(), set.end(), b); it != set.end()) {
      out.Put(0, 1);
      out.Put(static_cast<uint32_t>(it - set.begin()), IndexBits(set.size()));
    } else {
      out.Put(1, 1);
      out.Put(b, 8);
    }
    last = b;
  }
  return out.Take();
}

}  // namespace zipnav::oldzip::testing
