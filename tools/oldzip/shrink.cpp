// Shrink (method 1): LZW with 9 to 13 bit codes, grown and partly cleared on the
// compressor's command (256,1 and 256,2). Freed codes are reused lowest first.
#include <array>
#include <bit>

#include "oldzip/decoders.h"

namespace zipnav::oldzip {
namespace {

constexpr int kTableSize = 8192;
constexpr uint32_t kControl = 256;
constexpr uint32_t kFirstFree = 257;

// A set of codes that finds its lowest member in a few word steps.
class CodeSet {
 public:
  bool Has(uint32_t code) const { return (words_[code / 64] >> (code % 64)) & 1; }
  void Insert(uint32_t code) { words_[code / 64] |= uint64_t{1} << (code % 64); }
  void Erase(uint32_t code) { words_[code / 64] &= ~(uint64_t{1} << (code % 64)); }
  // The lowest member, or kTableSize when empty.
  uint32_t Lowest() const {
    for (size_t i = 0; i < words_.size(); ++i) {
      if (words_[i] != 0) return static_cast<uint32_t>(i * 64 + std::countr_zero(words_[i]));
    }
    return kTableSize;
  }
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (size_t i = 0; i < words_.size(); ++i) {
      for (uint64_t word = words_[i]; word != 0; word &= word - 1) {
        visit(static_cast<uint32_t>(i * 64 + std::countr_zero(word)));
      }
    }
  }

 private:
  std::array<uint64_t, kTableSize / 64> words_{};
};

// The code tree. A node keeps its parent after it is freed: the compressor may hang a new
// string on a node it has just cleared (an orphan), and the orphan is adopted when the
// node is reused.
class CodeTable {
 public:
  CodeTable() {
    for (uint32_t code = 0; code < kControl; ++code) value_[code] = static_cast<uint8_t>(code);
    for (uint32_t code = kFirstFree; code < kTableSize; ++code) free_.Insert(code);
  }

  bool IsFree(uint32_t code) const { return free_.Has(code); }

  // The lowest free code, or 0 when the table is full.
  uint32_t LowestFree() const {
    const uint32_t code = free_.Lowest();
    return code == kTableSize ? 0 : code;
  }

  void Set(uint32_t code, uint32_t parent, uint8_t value) {
    parent_[code] = static_cast<uint16_t>(parent);
    value_[code] = value;
  }
  void Add(uint32_t code, uint32_t parent, uint8_t value) {
    Set(code, parent, value);
    free_.Erase(code);
    if (children_[code] == 0) leaves_.Insert(code);
    if (++children_[parent] == 1) leaves_.Erase(parent);
  }

  // Frees every code in use that no code in use has as its parent. Parents left
  // childless by this clear become leaves for the next one, not this one.
  void PartialClear() {
    const CodeSet doomed = leaves_;
    leaves_ = CodeSet();
    doomed.ForEach([this](uint32_t code) {
      free_.Insert(code);
      const uint32_t parent = parent_[code];
      if (--children_[parent] == 0 && parent >= kFirstFree && !free_.Has(parent)) {
        leaves_.Insert(parent);
      }
    });
  }

  uint32_t Parent(uint32_t code) const { return parent_[code]; }
  uint8_t Value(uint32_t code) const { return value_[code]; }

 private:
  std::array<uint16_t, kTableSize> parent_{};
  std::array<uint8_t, kTableSize> value_{};
  std::array<uint16_t, kTableSize> children_{};
  CodeSet free_;
  CodeSet leaves_;
};

}  // namespace

Result Unshrink(std::span<const uint8_t> compressed, Output& out) {
  BitReader in(compressed);
  CodeTable table;
  int code_size = 9;
  uint32_t code = 0;
  if (!in.Read(code_size, code) || code >= kControl) return Result::kCorrupt;
  uint32_t previous = code;
  uint8_t previous_first = static_cast<uint8_t>(code);
  out.Put(previous_first);

  std::array<uint8_t, kTableSize> string{};
  while (!out.Full()) {
    if (!in.Read(code_size, code)) return Result::kCorrupt;
    if (code == kControl) {
      uint32_t command = 0;
      if (!in.Read(code_size, command)) return Result::kCorrupt;
      if (command == 1 && code_size < 13) {
        ++code_size;
      } else if (command == 2) {
        table.PartialClear();
      } else {
        return Result::kCorrupt;
      }
      continue;
    }

    // The next free code is defined by this very code: its string is the previous one
    // plus this one's first byte. Where this code is that next code (or hangs from it),
    // the first byte is the previous string's own first byte.
    const uint32_t next = table.LowestFree();
    if (next != 0) table.Set(next, previous, previous_first);

    size_t length = 0;
    for (uint32_t node = code;; node = table.Parent(node)) {
      if (length == string.size() || (node != next && node >= kFirstFree && table.IsFree(node))) {
        return Result::kCorrupt;  // a cycle, or a string through a code nobody defined
      }
      string[length++] = table.Value(node);
      if (node < kControl) break;
    }
    const uint8_t first = string[length - 1];
    while (length > 0) out.Put(string[--length]);

    if (next != 0) table.Add(next, previous, first);
    previous = code;
    previous_first = first;
  }
  return Result::kOk;
}

}  // namespace zipnav::oldzip
