#pragma once
// A read-only file seen through one buffer of bounded size: the browser never holds more
// of a file than the buffer, whatever the file's size.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace zipnav {

class PagedFile {
 public:
  explicit PagedFile(size_t capacity);
  ~PagedFile();
  PagedFile(const PagedFile&) = delete;
  PagedFile& operator=(const PagedFile&) = delete;

  enum class OpenResult { kOk, kNotFound, kAccessDenied };
  // Only regular files are opened; anything else is kNotFound. On failure the file is
  // empty.
  OpenResult Open(const std::filesystem::path& host);
  void Close();

  uint64_t size() const { return size_; }
  size_t capacity() const { return buffer_.size(); }
  // True once a read came back short or failed (the file shrank or became unreadable);
  // from then on every fetch is empty.
  bool failed() const { return failed_; }

  // Up to want bytes from offset on (fewer only at the end of the file, none past it).
  // The span is valid until the next fetch.
  std::span<const uint8_t> Ahead(uint64_t offset, size_t want);
  // Up to want bytes that end at end (fewer only at the start of the file).
  std::span<const uint8_t> Behind(uint64_t end, size_t want);

 private:
  bool Load(uint64_t base);
  bool Holds(uint64_t from, uint64_t to) const {
    return from >= base_ && to <= base_ + length_;
  }

  std::vector<uint8_t> buffer_;
  int fd_ = -1;
  uint64_t size_ = 0;
  uint64_t base_ = 0;  // file offset of buffer_[0]
  size_t length_ = 0;  // bytes loaded
  bool failed_ = false;
};

}  // namespace zipnav
