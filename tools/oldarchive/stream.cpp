#include "oldarchive/stream.h"

#include <algorithm>

namespace zipnav::oldarchive {

size_t FileSource::Read(uint8_t* buf, size_t size) {
  size = static_cast<size_t>(std::min<uint64_t>(size, left_));
  size_t got = size ? std::fread(buf, 1, size, file_) : 0;
  left_ -= got;
  if (got < size) left_ = 0;
  return got;
}

bool ByteReader::Refill() {
  end_ = source_.Read(buf_, sizeof buf_);
  pos_ = 0;
  return end_ > 0;
}

bool Window::Copy(uint64_t distance, uint64_t length) {
  if (distance == 0 || distance > produced_ || distance > kSize) return false;
  for (; length > 0 && !Full(); --length) Put(ring_[(produced_ - distance) & (kSize - 1)]);
  return true;
}

void Window::Flush() {
  const uint64_t start = flushed_ & (kSize - 1);
  const uint64_t count = produced_ - flushed_;
  flushed_ = produced_;
  if (count == 0 || write_failed_) return;
  if (!sink_.Write(std::span(ring_).subspan(start, count))) write_failed_ = true;
}

bool Window::Finish() {
  Flush();
  return !write_failed_;
}

}  // namespace zipnav::oldarchive
