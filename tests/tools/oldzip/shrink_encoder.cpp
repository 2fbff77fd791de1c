// Shrink for test archives: plain LZW that keeps the same code tree a decoder rebuilds,
// partial clears included, so every code it sends is one the decoder can resolve.
#include <array>
#include <unordered_map>

#include "tests/tools/oldzip/bit_writer.h"
#include "tests/tools/oldzip/encoders.h"

namespace zipnav::oldzip::testing {
namespace {

constexpr uint32_t kTableSize = 8192;
constexpr uint32_t kControl = 256;
constexpr uint32_t kFirstFree = 257;

class Tree {
 public:
  Tree() { in_use_.fill(false); for (uint32_t c = 0; c < kControl; ++c) in_use_[c] = true; }

  uint32_t LowestFree() const {
    for (uint32_t c = kFirstFree; c < kTableSize; ++c) if (!in_use_[c]) return c;
    return 0;
  }
  // The code for `prefix` followed by `byte`, or 0.
  uint32_t Find(uint32_t prefix, uint8_t byte) const {
    auto it = index_.find(Key(prefix, byte));
    return it == index_.end() ? 0 : it->second;
  }
  void Add(uint32_t code, uint32_t prefix, uint8_t byte) {
    parent_[code] = prefix;
    value_[code] = byte;
    in_use_[code] = true;
    index_[Key(prefix, byte)] = code;
  }
  // Frees every code in use that is no code's parent.
  void PartialClear() {
    std::array<bool, kTableSize> parent{};
    for (uint32_t c = kFirstFree; c < kTableSize; ++c) if (in_use_[c]) parent[parent_[c]] = true;
    for (uint32_t c = kFirstFree; c < kTableSize; ++c) {
      if (in_use_[c] && !parent[c]) {
        in_use_[c] = false;
        if (auto it = index_.find(Key(parent_[c], value_[c])); it != index_.end() && it->second == c) {
          index_.erase(it);
        }
      }
    }
  }

 private:
  static uint32_t Key(uint32_t prefix, uint8_t byte) { return prefix << 8 | byte; }
  std::array<uint32_t, kTableSize> parent_{};
  std::array<uint8_t, kTableSize> value_{};
  std::array<bool, kTableSize> in_use_{};
  std::unordered_map<uint32_t, uint32_t> index_;
};

}  // namespace

std::vector<uint8_t> Shrink(std::span<const uint8_t> data, ShrinkOptions options,
                            ShrinkStats* stats) {
  ShrinkStats local;
  ShrinkStats& s = stats ? *stats : local;
  s = {};
  BitWriter out;
  if (data.empty()) return {};
  int code_size = 9;
  auto emit = [&](uint32_t code) {
    while (code >= (1u << code_size)) {
      out.Put(kControl, code_size);
      out.Put(1, code_size);
      ++code_size;
    }
    s.max_code_size = code_size;
    out.Put(code, code_size);
  };
  auto clear = [&](Tree& tree) {
    out.Put(kControl, code_size);
    out.Put(2, code_size);
    tree.PartialClear();
    ++s.partial_clears;
  };

  Tree tree;
  uint32_t current = data[0];
  // The code added last is unknown to the decoder until the next code arrives, so a
  // string is never extended through it.
  uint32_t unseen = 0;
  int added = 0;
  for (size_t i = 1; i < data.size(); ++i) {
    const uint8_t byte = data[i];
    if (current != unseen) {
      if (const uint32_t longer = tree.Find(current, byte); longer != 0) {
        current = longer;
        continue;
      }
    }
    emit(current);
    uint32_t code = tree.LowestFree();
    if (code == 0 || (options.clear_every > 0 && added >= options.clear_every)) {
      clear(tree);
      added = 0;
      code = tree.LowestFree();
    }
    unseen = code;
    if (code != 0) {
      tree.Add(code, current, byte);
      ++added;
    }
    current = byte;
  }
  emit(current);
  return out.Take();
}

}  // namespace zipnav::oldzip::testing
