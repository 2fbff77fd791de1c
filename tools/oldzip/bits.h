// Bit input and bounded output shared by the three decoders.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace zipnav::oldzip {

// Reads the stream least significant bit first, as Shrink, Reduce and Implode pack it.
class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> data) : data_(data) {}

  // Takes n (0..24) bits; false when the data ends first.
  bool Read(int n, uint32_t& value) {
    while (count_ < n) {
      if (pos_ == data_.size()) return false;
      buffer_ |= uint64_t{data_[pos_++]} << count_;
      count_ += 8;
    }
    value = static_cast<uint32_t>(buffer_ & ((uint64_t{1} << n) - 1));
    buffer_ >>= n;
    count_ -= n;
    return true;
  }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  uint64_t buffer_ = 0;
  int count_ = 0;
};

// The decoded member: never grows past its declared size, so a stream that claims more
// output than the header allows cannot overrun it.
class Output {
 public:
  Output(std::vector<uint8_t>& out, uint64_t size) : out_(out), size_(size) {
    out_.clear();
    out_.reserve(static_cast<size_t>(std::min<uint64_t>(size, uint64_t{1} << 24)));
  }

  bool Full() const { return out_.size() >= size_; }
  void Put(uint8_t byte) {
    if (!Full()) out_.push_back(byte);
  }
  // Repeats `length` bytes from `distance` back; bytes before the start count as zeros.
  void Copy(uint64_t distance, uint64_t length) {
    for (; length > 0 && !Full(); --length) {
      const size_t pos = out_.size();
      out_.push_back(distance > pos ? 0 : out_[pos - distance]);
    }
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t size_;
};

}  // namespace zipnav::oldzip
