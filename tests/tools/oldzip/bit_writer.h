// Writes bits least significant first, as Shrink, Reduce and Implode pack them.
#pragma once

#include <cstdint>
#include <vector>

namespace zipnav::oldzip::testing {

class BitWriter {
 public:
  void Put(uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) {
      if (count_ % 8 == 0) bytes_.push_back(0);
      bytes_.back() |= static_cast<uint8_t>(((value >> i) & 1) << (count_ % 8));
      ++count_;
    }
  }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t count_ = 0;
};

}  // namespace zipnav::oldzip::testing
