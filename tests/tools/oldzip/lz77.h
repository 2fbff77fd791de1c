// Greedy longest-match search for the test encoders.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zipnav::oldzip::testing {

struct Token {
  uint32_t length = 0;    // 0: a literal
  uint32_t distance = 0;  // 1-based
  uint8_t literal = 0;
};

// Matches of min_length..max_length bytes at most `window` bytes back; `accept` may refuse
// a match the format cannot express (the encoder then falls back to a literal).
template <typename Accept>
std::vector<Token> FindMatches(std::span<const uint8_t> data, uint32_t window,
                               uint32_t min_length, uint32_t max_length, Accept accept) {
  constexpr uint32_t kHashSize = 1 << 15;
  constexpr int kChainLimit = 64;
  std::vector<int64_t> head(kHashSize, -1);
  std::vector<int64_t> previous(data.size(), -1);
  // Needs a byte after i, which both users check first. At the last pair the missing third byte
  // counts as 0.
  auto hash = [&](size_t i) {
    return ((data[i] << 10) ^ (data[i + 1] << 5) ^ (i + 2 < data.size() ? data[i + 2] : 0)) &
           (kHashSize - 1);
  };
  auto insert = [&](size_t i) {
    if (i + 1 >= data.size()) return;
    const uint32_t h = hash(i);
    // Links each position to the previous one with the same hash, so a chain runs from newest to
    // oldest. That is why the search can stop at the first distance beyond the window.
    previous[i] = head[h];
    head[h] = static_cast<int64_t>(i);
  };

  std::vector<Token> tokens;
  size_t i = 0;
  while (i < data.size()) {
    Token best;
    if (i + 1 < data.size()) {
      int chain = 0;
      for (int64_t j = head[hash(i)]; j >= 0 && chain < kChainLimit; j = previous[j], ++chain) {
        const uint64_t distance = i - static_cast<size_t>(j);
        if (distance > window) break;
        uint32_t length = 0;
        // The source may run into the bytes being matched: "zzzzz" becomes one literal and a copy
        // of 4 from 1 back.
        while (length < max_length && i + length < data.size() &&
               data[j + length] == data[i + length]) {
          ++length;
        }
        // Among equal lengths the nearest wins. A refused candidate does not end the search, so a
        // longer or farther one may still be taken.
        if (length >= min_length && length > best.length &&
            accept(length, static_cast<uint32_t>(distance))) {
          best.length = length;
          best.distance = static_cast<uint32_t>(distance);
        }
      }
    }
    if (best.length == 0) {
      best.literal = data[i];
      tokens.push_back(best);
      insert(i++);
      continue;
    }
    tokens.push_back(best);
    // Positions inside the match are inserted too, so later matches can start there.
    for (uint32_t k = 0; k < best.length; ++k) insert(i++);
  }
  return tokens;
}

}  // namespace zipnav::oldzip::testing
