#include "arjlib/decode.h"

#include <array>
#include <memory>
#include <span>

namespace zipnav::arj {

namespace {

using oldarchive::ByteReader;
using oldarchive::Result;
using oldarchive::Window;

// Bits most significant first. Past the end the stream reads as zeros, as the archiver's
// own look-ahead does; more than a few such bytes means the data was cut short.
class Bits {
 public:
  explicit Bits(oldarchive::Source& source) : bytes_(source) {}

  uint32_t Get(int n) {
    if (n == 0) return 0;
    Fill(n);
    count_ -= n;
    return static_cast<uint32_t>(acc_ >> count_) & ((uint32_t{1} << n) - 1);
  }
  bool Bit() { return Get(1) != 0; }
  bool Overrun() const { return overrun_ > 4; }

 private:
  void Fill(int n) {
    while (count_ < n) {
      uint8_t byte = 0;
      if (!bytes_.Next(byte)) ++overrun_;
      acc_ = (acc_ << 8) | byte;
      count_ += 8;
    }
  }
  ByteReader bytes_;
  uint64_t acc_ = 0;
  int count_ = 0;
  int overrun_ = 0;
};

constexpr int kMaxLength = 16;

// A canonical prefix code: shorter codes first, equal lengths in symbol order; the code
// must be complete. A code of one symbol with no bits is the single-symbol form.
template <size_t kSymbols>
class Code {
 public:
  void Single(int symbol) { single_ = symbol; }

  bool Build(std::span<const uint8_t> lengths) {
    single_ = -1;
    counts_.fill(0);
    for (uint8_t length : lengths) ++counts_[length];
    counts_[0] = 0;
    uint32_t room = 1;
    for (int length = 1; length <= kMaxLength; ++length) {
      room <<= 1;
      if (counts_[length] > room) return false;
      room -= counts_[length];
    }
    if (room != 0) return false;  // incomplete (or empty)
    std::array<uint16_t, kMaxLength + 2> offsets{};
    for (int length = 1; length <= kMaxLength; ++length)
      offsets[length + 1] = static_cast<uint16_t>(offsets[length] + counts_[length]);
    for (size_t symbol = 0; symbol < lengths.size(); ++symbol)
      if (lengths[symbol]) symbols_[offsets[lengths[symbol]]++] = static_cast<uint16_t>(symbol);
    return true;
  }

  int Decode(Bits& bits) const {
    if (single_ >= 0) return single_;
    int code = 0, first = 0, index = 0;
    for (int length = 1; length <= kMaxLength; ++length) {
      code |= bits.Bit() ? 1 : 0;
      const int count = counts_[length];
      if (code - first < count) return symbols_[index + code - first];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    return 0;  // not reached for a complete code
  }

 private:
  std::array<uint16_t, kMaxLength + 1> counts_{};
  std::array<uint16_t, kSymbols> symbols_{};
  int single_ = -1;
};

constexpr int kThreshold = 3;
constexpr int kLiteralsAndLengths = 256 + 256 + 2 - kThreshold;  // 510
constexpr int kPositions = 17;
constexpr int kLengthCodes = 19;

class LzhDecoder {
 public:
  LzhDecoder(oldarchive::Source& source, Window& window) : bits_(source), window_(window) {}

  Result Run() {
    while (!window_.Full()) {
      if (bits_.Overrun()) return Result::kCorrupt;
      if (block_left_ == 0) {
        block_left_ = bits_.Get(16);
        if (!ReadPrefixLengths(kLengthCodes, 5, 3, length_code_) ||
            !ReadSymbolLengths() || !ReadPrefixLengths(kPositions, 5, -1, position_code_))
          return Result::kCorrupt;
        if (block_left_ == 0) return Result::kCorrupt;
      }
      --block_left_;
      const int symbol = symbol_code_.Decode(bits_);
      if (symbol < 256) {
        window_.Put(static_cast<uint8_t>(symbol));
        continue;
      }
      const int length = symbol - (256 - kThreshold);
      const int position_bits = position_code_.Decode(bits_);
      uint32_t distance = position_bits == 0
                              ? 0
                              : (uint32_t{1} << (position_bits - 1)) + bits_.Get(position_bits - 1);
      if (!window_.Copy(distance + 1, static_cast<uint64_t>(length))) return Result::kCorrupt;
    }
    return bits_.Overrun() ? Result::kCorrupt : Result::kOk;
  }

 private:
  // The lengths of the small codes: 3 bits each, 7 and up continued by one bits; after
  // `skip_at` lengths, 2 bits of zero lengths follow.
  template <size_t kSymbols>
  bool ReadPrefixLengths(int symbols, int count_bits, int skip_at, Code<kSymbols>& code) {
    const int count = static_cast<int>(bits_.Get(count_bits));
    if (count == 0) {
      const int symbol = static_cast<int>(bits_.Get(count_bits));
      if (symbol >= symbols) return false;
      code.Single(symbol);
      return true;
    }
    if (count > symbols) return false;
    std::array<uint8_t, kSymbols> lengths{};
    for (int i = 0; i < count;) {
      int length = static_cast<int>(bits_.Get(3));
      if (length == 7) {
        while (bits_.Bit())
          if (++length > kMaxLength) return false;
      }
      lengths[i++] = static_cast<uint8_t>(length);
      if (i == skip_at) {
        for (int zeros = static_cast<int>(bits_.Get(2)); zeros > 0; --zeros) {
          if (i == symbols) return false;
          lengths[i++] = 0;
        }
      }
    }
    return code.Build(std::span(lengths).first(symbols));
  }

  // The literal-and-length code's lengths, coded by the length code: 0 one zero, 1 three
  // to eighteen zeros, 2 twenty and more; n > 2 a length of n - 2.
  bool ReadSymbolLengths() {
    const int count = static_cast<int>(bits_.Get(9));
    if (count == 0) {
      const int symbol = static_cast<int>(bits_.Get(9));
      if (symbol >= kLiteralsAndLengths) return false;
      symbol_code_.Single(symbol);
      return true;
    }
    if (count > kLiteralsAndLengths) return false;
    std::array<uint8_t, kLiteralsAndLengths> lengths{};
    for (int i = 0; i < count;) {
      const int c = length_code_.Decode(bits_);
      if (c > 2) {
        if (c - 2 > kMaxLength) return false;
        lengths[i++] = static_cast<uint8_t>(c - 2);
        continue;
      }
      int zeros = c == 0 ? 1 : c == 1 ? static_cast<int>(bits_.Get(4)) + 3
                                      : static_cast<int>(bits_.Get(9)) + 20;
      if (i + zeros > kLiteralsAndLengths) return false;
      i += zeros;
    }
    return symbol_code_.Build(lengths);
  }

  Bits bits_;
  Window& window_;
  uint32_t block_left_ = 0;
  Code<kLengthCodes> length_code_;
  Code<kLiteralsAndLengths> symbol_code_;
  Code<kPositions> position_code_;
};

// Method 4: a unary prefix of up to `stop - start` one bits picks the width of the value
// that follows; each one bit adds the value range of the width before it.
uint32_t PrefixedValue(Bits& bits, int start, int stop) {
  uint32_t plus = 0, power = uint32_t{1} << start;
  int width = start;
  for (; width < stop && bits.Bit(); ++width) {
    plus += power;
    power <<= 1;
  }
  return plus + bits.Get(width);
}

Result Store(oldarchive::Source& source, Window& window) {
  uint8_t buf[16384];
  while (size_t got = source.Read(buf, sizeof buf))
    for (size_t i = 0; i < got; ++i) window.Put(buf[i]);
  return Result::kOk;
}

Result DecodeFast(oldarchive::Source& source, Window& window) {
  Bits bits(source);
  while (!window.Full()) {
    if (bits.Overrun()) return Result::kCorrupt;
    const uint32_t length = PrefixedValue(bits, 0, 7);
    if (length == 0) {
      window.Put(static_cast<uint8_t>(bits.Get(8)));
      continue;
    }
    const uint32_t distance = PrefixedValue(bits, 9, 13);
    if (!window.Copy(distance + 1, length - 1 + kThreshold)) return Result::kCorrupt;
  }
  return bits.Overrun() ? Result::kCorrupt : Result::kOk;
}

}  // namespace

Result Decode(int method, oldarchive::Source& source, Window& window) {
  Result result = Result::kCorrupt;
  if (method == 0) {
    result = Store(source, window);
  } else if (method >= 1 && method <= 3) {
    auto decoder = std::make_unique<LzhDecoder>(source, window);
    result = decoder->Run();
  } else if (method == 4) {
    result = DecodeFast(source, window);
  }
  if (!window.Finish()) return Result::kWriteFailed;
  return result;
}

}  // namespace zipnav::arj
