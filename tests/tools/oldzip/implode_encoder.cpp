// Implode for test archives: greedy matches, and Huffman code lengths (every value
// present, at most 16 bits) sent in the Shannon-Fano tree format.
#include <algorithm>
#include <array>
#include <queue>

#include "tests/tools/oldzip/bit_writer.h"
#include "tests/tools/oldzip/encoders.h"
#include "tests/tools/oldzip/lz77.h"

namespace zipnav::oldzip::testing {
namespace {

// Lengths of a complete prefix code over every value, none longer than 16 bits.
std::vector<int> CodeLengths(std::vector<uint64_t> counts) {
  // A count of at least one gives unused values a code too. The description lists a length for
  // every value and stores it minus one, so a length of 0 could not be written.
  for (uint64_t& c : counts) ++c;
  while (true) {
    const size_t n = counts.size();
    // Leaves take 0 to n-1 and merged nodes the numbers from n up, at most 2n-2. The root keeps
    // -1, which ends the walk that measures each leaf's depth.
    std::vector<int> parent(2 * n, -1);
    using Node = std::pair<uint64_t, int>;
    std::priority_queue<Node, std::vector<Node>, std::greater<>> queue;
    for (size_t i = 0; i < n; ++i) queue.push({counts[i], static_cast<int>(i)});
    int next = static_cast<int>(n);
    while (queue.size() > 1) {
      const Node a = queue.top();
      queue.pop();
      const Node b = queue.top();
      queue.pop();
      parent[a.second] = parent[b.second] = next;
      queue.push({a.first + b.first, next++});
    }
    std::vector<int> lengths(n);
    int longest = 0;
    for (size_t i = 0; i < n; ++i) {
      for (int node = static_cast<int>(i); parent[node] >= 0; node = parent[node]) ++lengths[i];
      longest = std::max(longest, lengths[i]);
    }
    if (longest <= 16) return lengths;
    // Halving narrows the spread, so the tree gets flatter: 1000 and 1 become 501 and 1. Repeated,
    // it leaves only counts of 1 and 2, so the loop ends.
    for (uint64_t& c : counts) c = c / 2 + 1;  // flatten and try again
  }
}

struct Code {
  uint32_t bits = 0;
  int length = 0;
};

class Tree {
 public:
  explicit Tree(const std::vector<uint64_t>& counts) : lengths_(CodeLengths(counts)) {
    // Canonical codes; the stream carries each one inverted, top bit first.
    std::array<int, 18> per_length{};
    for (int l : lengths_) ++per_length[l];
    std::array<uint32_t, 18> next{};
    uint32_t code = 0;
    // Finds the first code of each length; values of equal length then take consecutive codes in
    // value order. Lengths 1, 2, 2 give 0, 10, 11, which go out inverted as 1, 01, 00.
    for (int l = 1; l <= 16; ++l) {
      code = (code + per_length[l - 1]) << 1;
      next[l] = code;
    }
    codes_.resize(lengths_.size());
    for (size_t i = 0; i < lengths_.size(); ++i) codes_[i] = {next[lengths_[i]]++, lengths_[i]};
  }

  void WriteDescription(BitWriter& out) const {
    std::vector<uint8_t> pairs;
    for (size_t i = 0; i < lengths_.size();) {
      size_t run = 1;
      while (run < 16 && i + run < lengths_.size() && lengths_[i + run] == lengths_[i]) ++run;
      // The high four bits hold the run minus one, the low four the length minus one: three values
      // of 8 bits give 0x27. Twenty equal lengths need two bytes, for 16 and 4 values.
      pairs.push_back(static_cast<uint8_t>((run - 1) << 4 | (lengths_[i] - 1)));
      i += run;
    }
    out.Put(static_cast<uint32_t>(pairs.size() - 1), 8);
    for (uint8_t p : pairs) out.Put(p, 8);
  }

  void Write(BitWriter& out, uint32_t value) const {
    const Code& c = codes_[value];
    for (int i = c.length - 1; i >= 0; --i) out.Put(((c.bits >> i) & 1) ^ 1, 1);
  }

 private:
  std::vector<int> lengths_;
  std::vector<Code> codes_;
};

}  // namespace

std::vector<uint8_t> Implode(uint16_t flags, std::span<const uint8_t> data) {
  const bool window_8k = (flags & kImplode8k) != 0;
  const bool literal_tree = (flags & kImplodeLiteralTree) != 0;
  const int low_bits = window_8k ? 7 : 6;
  const uint32_t min_match = literal_tree ? 3 : 2;
  // The longest match is length code 63 plus an extra byte of 255: 320 bytes when the minimum is
  // 2. Distances up to the window leave at most 63 after the shift, so nothing has to be refused.
  const std::vector<Token> tokens =
      FindMatches(data, window_8k ? 8192 : 4096, min_match, min_match + 63 + 255,
                  [](uint32_t, uint32_t) { return true; });

  // This pass has to split lengths and distances just as the writing pass below does, or the trees
  // would be fitted to the wrong counts.
  std::vector<uint64_t> literal_counts(256), length_counts(64), distance_counts(64);
  for (const Token& t : tokens) {
    if (t.length == 0) {
      ++literal_counts[t.literal];
    } else {
      ++length_counts[std::min<uint32_t>(t.length - min_match, 63)];
      ++distance_counts[(t.distance - 1) >> low_bits];
    }
  }
  const Tree literals(literal_counts), lengths(length_counts), distances(distance_counts);

  BitWriter out;
  if (literal_tree) literals.WriteDescription(out);
  lengths.WriteDescription(out);
  distances.WriteDescription(out);
  for (const Token& t : tokens) {
    if (t.length == 0) {
      out.Put(1, 1);
      if (literal_tree) {
        literals.Write(out, t.literal);
      } else {
        out.Put(t.literal, 8);
      }
      continue;
    }
    out.Put(0, 1);
    const uint32_t d = t.distance - 1;
    // With the 4K window, distance 300 is sent as 299: low bits 43, then tree value 4.
    out.Put(d & ((1u << low_bits) - 1), low_bits);
    distances.Write(out, d >> low_bits);
    const uint32_t length = t.length - min_match;
    lengths.Write(out, std::min<uint32_t>(length, 63));
    // Code 63 promises an extra byte even when it is 0. With a minimum of 2, a match of 65 sends
    // 63 and 0, one of 75 sends 63 and 10.
    if (length >= 63) out.Put(length - 63, 8);
  }
  return out.Take();
}

}  // namespace zipnav::oldzip::testing
