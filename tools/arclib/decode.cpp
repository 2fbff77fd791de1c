#include "arclib/decode.h"

#include <array>
#include <memory>
#include <vector>

namespace zipnav::arc {

namespace {

using oldarchive::ByteReader;
using oldarchive::Result;
using oldarchive::Window;

constexpr uint8_t kRepeatMark = 0x90;

// Undoes repeat packing on the way to the window.
class Unrepeat {
 public:
  explicit Unrepeat(Window& window) : window_(window) {}
  bool Full() const { return window_.Full(); }
  void Put(uint8_t byte) {
    if (!marked_) {
      if (byte == kRepeatMark) {
        marked_ = true;
        return;
      }
      window_.Put(byte);
      last_ = byte;
      return;
    }
    marked_ = false;
    if (byte == 0) {
      window_.Put(kRepeatMark);
      return;
    }
    for (int i = 1; i < byte && !window_.Full(); ++i) window_.Put(last_);
  }

 private:
  Window& window_;
  uint8_t last_ = 0;
  bool marked_ = false;
};

template <class Out>
Result Copy(oldarchive::Source& source, Out& out) {
  uint8_t buf[16384];
  while (!out.Full())
    if (size_t got = source.Read(buf, sizeof buf)) {
      for (size_t i = 0; i < got; ++i) out.Put(buf[i]);
    } else {
      break;
    }
  return Result::kOk;
}

// Bits lowest first, a byte at a time.
class LowBits {
 public:
  explicit LowBits(ByteReader& bytes) : bytes_(bytes) {}
  // 0 or 1; -1 at the end.
  int Bit() {
    if (count_ == 0) {
      if (!bytes_.Next(byte_)) return -1;
      count_ = 8;
    }
    const int bit = byte_ & 1;
    byte_ >>= 1;
    --count_;
    return bit;
  }

 private:
  ByteReader& bytes_;
  uint8_t byte_ = 0;
  int count_ = 0;
};

bool Read16(ByteReader& bytes, int& value) {
  uint8_t low = 0, high = 0;
  if (!bytes.Next(low) || !bytes.Next(high)) return false;
  value = static_cast<int16_t>(static_cast<uint16_t>(low | high << 8));
  return true;
}

Result Unsqueeze(oldarchive::Source& source, Unrepeat& out) {
  constexpr int kEnd = 256;
  ByteReader bytes(source);
  int nodes = 0;
  if (!Read16(bytes, nodes) || nodes < 0 || nodes > 256) return Result::kCorrupt;
  std::vector<std::array<int, 2>> tree(static_cast<size_t>(nodes));
  for (auto& node : tree)
    for (int& child : node)
      if (!Read16(bytes, child) || child >= nodes || child < -(kEnd + 1)) return Result::kCorrupt;
  if (nodes == 0) return Result::kOk;  // an empty member: the end code alone, no tree
  LowBits bits(bytes);
  int node = 0;
  while (!out.Full()) {
    const int bit = bits.Bit();
    if (bit < 0) return Result::kCorrupt;
    node = tree[static_cast<size_t>(node)][static_cast<size_t>(bit)];
    if (node >= 0) continue;
    const int value = -(node + 1);
    if (value == kEnd) break;
    out.Put(static_cast<uint8_t>(value));
    node = 0;
  }
  return Result::kOk;
}

// LZW with growing codes and a clear code, read as Unix compress packs them: codes in
// groups of eight of the current size, and a group's rest skipped when the size changes.
// With size_byte, a first byte must give max_bits.
template <class Out>
Result Uncrunch(oldarchive::Source& source, Out& out, int max_bits, bool size_byte) {
  constexpr int kClear = 256, kFirstFree = 257, kInitialBits = 9;
  ByteReader bytes(source);
  if (uint8_t given = 0; size_byte && (!bytes.Next(given) || given != max_bits))
    return Result::kCorrupt;
  const int limit = 1 << max_bits;
  std::vector<uint16_t> prefix(static_cast<size_t>(limit));
  std::vector<uint8_t> suffix(static_cast<size_t>(limit));
  std::vector<uint8_t> stack;
  stack.reserve(static_cast<size_t>(limit) + 1);
  int bits = kInitialBits, max_code = (1 << bits) - 1, free_code = kFirstFree;
  bool cleared = false;
  std::array<uint8_t, 16> group{};
  int group_bits = 0, offset = 0;

  auto next_code = [&]() -> int {
    if (cleared || offset >= group_bits || free_code > max_code) {
      if (free_code > max_code) {
        ++bits;
        max_code = bits == max_bits ? limit : (1 << bits) - 1;
      }
      if (cleared) {
        bits = kInitialBits;
        max_code = (1 << bits) - 1;
        cleared = false;
      }
      int got = 0;
      while (got < bits && bytes.Next(group[static_cast<size_t>(got)])) ++got;
      if (got == 0) return -1;
      offset = 0;
      group_bits = got * 8 - (bits - 1);
    }
    int code = 0;
    for (int i = 0; i < bits; ++i) {
      const int at = offset + i;
      code |= ((group[static_cast<size_t>(at >> 3)] >> (at & 7)) & 1) << i;
    }
    offset += bits;
    return code;
  };

  int old_code = next_code();
  if (old_code < 0) return Result::kOk;
  if (old_code >= kClear) return Result::kCorrupt;
  uint8_t first_char = static_cast<uint8_t>(old_code);
  out.Put(first_char);
  while (!out.Full()) {
    int code = next_code();
    if (code < 0) break;
    if (code == kClear) {
      free_code = kFirstFree - 1;
      cleared = true;
      code = next_code();
      if (code < 0) break;
    }
    const int in_code = code;
    stack.clear();
    if (code >= free_code) {
      if (code > free_code) return Result::kCorrupt;
      stack.push_back(first_char);
      code = old_code;
    }
    while (code >= kClear) {
      if (stack.size() > static_cast<size_t>(limit)) return Result::kCorrupt;
      stack.push_back(suffix[static_cast<size_t>(code)]);
      code = prefix[static_cast<size_t>(code)];
    }
    first_char = static_cast<uint8_t>(code);
    out.Put(first_char);
    for (size_t i = stack.size(); i-- > 0 && !out.Full();) out.Put(stack[i]);
    if (free_code < limit) {
      prefix[static_cast<size_t>(free_code)] = static_cast<uint16_t>(old_code);
      suffix[static_cast<size_t>(free_code)] = first_char;
      ++free_code;
    }
    old_code = in_code;
  }
  return Result::kOk;
}

// The LZW of methods 5 to 7: 12-bit codes, two to three bytes, high bits first; no clear code.
// Each new string takes the table slot its hash gives; on a collision the slot's chain is
// followed to its end and the next free slot from 101 further on is linked to it.
class OldTable {
 public:
  static constexpr int kSize = 4096;
  static constexpr uint16_t kNoPredecessor = 0xFFFF;

  explicit OldTable(bool multiplicative) : multiplicative_(multiplicative) {
    for (int c = 0; c < 256; ++c) Add(kNoPredecessor, static_cast<uint8_t>(c));
  }

  bool Full() const { return entries_ == kSize; }
  void Add(uint16_t predecessor, uint8_t follower) {
    if (Full()) return;
    int slot = Hash(predecessor, follower);
    if (slots_[static_cast<size_t>(slot)].used) {
      while (slots_[static_cast<size_t>(slot)].next) slot = slots_[static_cast<size_t>(slot)].next;
      int free_slot = (slot + 101) & (kSize - 1);
      while (slots_[static_cast<size_t>(free_slot)].used) free_slot = (free_slot + 1) & (kSize - 1);
      slots_[static_cast<size_t>(slot)].next = static_cast<uint16_t>(free_slot);
      slot = free_slot;
    }
    slots_[static_cast<size_t>(slot)] = {true, 0, predecessor, follower};
    ++entries_;
  }

  struct Slot {
    bool used = false;
    uint16_t next = 0;
    uint16_t predecessor = kNoPredecessor;
    uint8_t follower = 0;
  };
  const Slot& operator[](int code) const { return slots_[static_cast<size_t>(code)]; }

 private:
  // The key is predecessor plus follower as a 16-bit unsigned number: with no predecessor
  // (0xFFFF, the 256 single bytes) the sum wraps modulo 65536. The mid-square hash
  // squares the key with bit 11 set as a 32-bit unsigned number and keeps bits 6 to 17.
  int Hash(uint16_t predecessor, uint8_t follower) const {
    const uint32_t sum = static_cast<uint16_t>(predecessor + follower);
    if (multiplicative_) return static_cast<int>((sum * 15073u) & (kSize - 1));
    const uint32_t key = (sum | 0x0800u) & 0xFFFFu;
    return static_cast<int>(((key * key) >> 6) & (kSize - 1));
  }

  bool multiplicative_;
  std::array<Slot, kSize> slots_{};
  int entries_ = 0;
};

template <class Out>
Result UncrunchOld(oldarchive::Source& source, Out& out, bool multiplicative) {
  ByteReader bytes(source);
  auto table = std::make_unique<OldTable>(multiplicative);
  bool high_half = true;
  uint8_t held = 0;
  auto next_code = [&]() -> int {
    uint8_t a = 0, b = 0;
    if (high_half) {
      if (!bytes.Next(a) || !bytes.Next(held)) return -1;
      high_half = false;
      return a << 4 | held >> 4;
    }
    if (!bytes.Next(b)) return -1;
    high_half = true;
    return (held & 0x0F) << 8 | b;
  };
  std::vector<uint8_t> stack;
  stack.reserve(OldTable::kSize + 1);
  int old_code = next_code();
  if (old_code < 0) return Result::kOk;
  if (!(*table)[old_code].used) return Result::kCorrupt;
  uint8_t first_char = (*table)[old_code].follower;
  out.Put(first_char);
  while (!out.Full()) {
    const int new_code = next_code();
    if (new_code < 0) break;
    int code = new_code;
    stack.clear();
    if (!(*table)[code].used) {
      stack.push_back(first_char);
      code = old_code;
    }
    while ((*table)[code].predecessor != OldTable::kNoPredecessor) {
      if (stack.size() > OldTable::kSize) return Result::kCorrupt;
      stack.push_back((*table)[code].follower);
      code = (*table)[code].predecessor;
    }
    first_char = (*table)[code].follower;
    out.Put(first_char);
    for (size_t i = stack.size(); i-- > 0 && !out.Full();) out.Put(stack[i]);
    table->Add(static_cast<uint16_t>(old_code), first_char);
    old_code = new_code;
  }
  return Result::kOk;
}

}  // namespace

bool KnownMethod(int method) { return method >= 1 && method <= 9; }

const char* MethodName(int method) {
  switch (method) {
    case 1: case 2: return "Stored";
    case 3: return "Packed";
    case 4: return "Squeezed";
    case 5: case 6: case 7: case 8: return "Crunched";
    case 9: return "Squashed";
    default: return "";
  }
}

Result Decode(int method, oldarchive::Source& source, Window& window) {
  Unrepeat unrepeat(window);
  Result result = Result::kCorrupt;
  switch (method) {
    case 1: case 2: result = Copy(source, window); break;
    case 3: result = Copy(source, unrepeat); break;
    case 4: result = Unsqueeze(source, unrepeat); break;
    case 5: result = UncrunchOld(source, window, false); break;
    case 6: result = UncrunchOld(source, unrepeat, false); break;
    case 7: result = UncrunchOld(source, unrepeat, true); break;
    case 8: result = Uncrunch(source, unrepeat, 12, true); break;
    case 9: result = Uncrunch(source, window, 13, false); break;
    default: break;
  }
  if (!window.Finish()) return Result::kWriteFailed;
  return result;
}

}  // namespace zipnav::arc
