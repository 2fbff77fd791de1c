// Member data in and out, in blocks, so a decoder's memory never depends on what a header
// claims: the packed bytes come from a Source, the decoded bytes go through a Window (the
// history back-references read) to a Sink.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

namespace zipnav::oldarchive {

class Source {
 public:
  virtual ~Source() = default;
  // Up to size bytes; 0 at the end.
  virtual size_t Read(uint8_t* buf, size_t size) = 0;
};

// The next `length` bytes of an open file.
class FileSource : public Source {
 public:
  FileSource(FILE* file, uint64_t length) : file_(file), left_(length) {}
  size_t Read(uint8_t* buf, size_t size) override;

 private:
  FILE* file_;
  uint64_t left_;
};

// A byte at a time from a Source, through a small buffer.
class ByteReader {
 public:
  explicit ByteReader(Source& source) : source_(source) {}
  // False at the end.
  bool Next(uint8_t& byte) {
    if (pos_ == end_ && !Refill()) return false;
    byte = buf_[pos_++];
    return true;
  }

 private:
  bool Refill();
  Source& source_;
  uint8_t buf_[16384];
  size_t pos_ = 0, end_ = 0;
};

class Sink {
 public:
  virtual ~Sink() = default;
  // False when the bytes could not be kept (a write error).
  virtual bool Write(std::span<const uint8_t> bytes) = 0;
};

// The decoded member: at most its declared size is passed on, and the last 128 KiB stay
// in view for copies. A copy from before the first byte is damage.
class Window {
 public:
  static constexpr size_t kSize = size_t{1} << 17;

  Window(Sink& sink, uint64_t size) : sink_(sink), size_(size), ring_(kSize) {}

  // Also once the sink failed: nothing more could be kept.
  bool Full() const { return produced_ >= size_ || write_failed_; }
  uint64_t Produced() const { return produced_; }
  void Put(uint8_t byte) {
    if (Full()) return;
    ring_[produced_ & (kSize - 1)] = byte;
    if ((++produced_ & (kSize - 1)) == 0) Flush();
  }
  // False when distance reaches before the start or out of the window.
  bool Copy(uint64_t distance, uint64_t length);
  // Passes on what is left; false when the sink failed at any point.
  bool Finish();
  bool WriteFailed() const { return write_failed_; }

 private:
  void Flush();
  Sink& sink_;
  uint64_t size_;
  std::vector<uint8_t> ring_;
  uint64_t produced_ = 0, flushed_ = 0;
  bool write_failed_ = false;
};

enum class Result { kOk, kCorrupt, kWriteFailed };

}  // namespace zipnav::oldarchive
