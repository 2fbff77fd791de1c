// Reduce (methods 2-5): a byte stream coded against follower sets, which itself holds
// literals and DLE-escaped (length, distance) copies; the compression factor decides how
// the bits of a copy split between length and distance.
#include <array>

#include "oldzip/decoders.h"

namespace zipnav::oldzip {
namespace {

constexpr uint8_t kDle = 144;

// Bits of an index into a follower set of n bytes (a set of one still spends a bit).
int IndexBits(uint32_t n) {
  int bits = 1;
  while ((uint32_t{1} << bits) < n) ++bits;
  return bits;
}

struct FollowerSets {
  std::array<std::array<uint8_t, 64>, 256> bytes{};
  std::array<uint8_t, 256> size{};
};

bool ReadFollowerSets(BitReader& in, FollowerSets& sets) {
  for (int j = 255; j >= 0; --j) {
    uint32_t n = 0;
    if (!in.Read(6, n)) return false;
    sets.size[j] = static_cast<uint8_t>(n);
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t byte = 0;
      if (!in.Read(8, byte)) return false;
      sets.bytes[j][i] = static_cast<uint8_t>(byte);
    }
  }
  return true;
}

}  // namespace

Result Unreduce(int factor, std::span<const uint8_t> compressed, Output& out) {
  BitReader in(compressed);
  FollowerSets sets;
  if (!ReadFollowerSets(in, sets)) return Result::kCorrupt;

  const uint32_t length_mask = 0xFFu >> factor;
  enum class State { kPlain, kAfterDle, kMoreLength, kDistance } state = State::kPlain;
  uint32_t last = 0;
  uint32_t v = 0;
  uint32_t length = 0;
  while (!out.Full()) {
    uint32_t byte = 0;
    uint32_t n = sets.size[last];
    uint32_t literal = 1;
    if (n != 0 && !in.Read(1, literal)) return Result::kCorrupt;
    if (literal != 0) {
      if (!in.Read(8, byte)) return Result::kCorrupt;
    } else {
      uint32_t index = 0;
      if (!in.Read(IndexBits(n), index) || index >= n) return Result::kCorrupt;
      byte = sets.bytes[last][index];
    }
    last = byte;

    switch (state) {
      case State::kPlain:
        if (byte == kDle) {
          state = State::kAfterDle;
        } else {
          out.Put(static_cast<uint8_t>(byte));
        }
        break;
      case State::kAfterDle:
        if (byte == 0) {
          out.Put(kDle);
          state = State::kPlain;
        } else {
          v = byte;
          length = v & length_mask;
          state = length == length_mask ? State::kMoreLength : State::kDistance;
        }
        break;
      case State::kMoreLength:
        length += byte;
        state = State::kDistance;
        break;
      case State::kDistance:
        out.Copy(((v >> (8 - factor)) << 8) + byte + 1, length + 3);
        state = State::kPlain;
        break;
    }
  }
  return Result::kOk;
}

}  // namespace zipnav::oldzip
