#pragma once
// A read-only file seen through one buffer of bounded size: the browser never holds more
// of a file than the buffer, whatever the file's size.
#include <cstdint>
#include <filesystem>
#include <functional>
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
  // The longest a wait for more bytes goes without asking whether the writer is done: its
  // end wakes no wait of its own, and a file shorter than a page shows only at that end.
  static constexpr int kWriterCheckMs = 1;
  // Only regular files are opened; anything else is kNotFound. On failure the file is
  // empty. A file still being written (a tool's report as it comes) is read as it grows:
  // until still_writing gives false, a read of bytes not yet there waits for them, woken as
  // soon as the file changes and asking still_writing at least every kWriterCheckMs.
  OpenResult Open(const std::filesystem::path& host, std::function<bool()> still_writing = {});
  void Close();

  // The bytes there so far: the file's size once it is written no more.
  uint64_t size() const { return size_; }
  // Whether there is a byte at offset, waiting for the writer until there is or it is done.
  bool Has(uint64_t offset);
  // Whether the file holds count line feeds, waiting for the writer as Has does.
  bool HasLines(ptrdiff_t count);
  // The size once the writer is done, waiting for that.
  uint64_t WholeSize();
  size_t capacity() const { return buffer_.size(); }
  // True once a read came back short or failed (the file shrank or became unreadable);
  // from then on every fetch is empty.
  bool failed() const { return failed_; }

  // Up to want bytes from offset on (fewer only at the end of the file, none past it).
  // The span is valid until the next fetch.
  std::span<const uint8_t> Ahead(uint64_t offset, size_t want);
  // The same of the bytes there so far, never waiting for the writer.
  std::span<const uint8_t> AheadSoFar(uint64_t offset, size_t want);
  // Up to want bytes that end at end (fewer only at the start of the file).
  std::span<const uint8_t> Behind(uint64_t end, size_t want);

 private:
  bool Load(uint64_t base);
  // Waits until the file holds end bytes or its writer is done.
  void WaitFor(uint64_t end);
  // Sleeps until the file changes, kWriterCheckMs at most.
  void AwaitChange();
  bool Holds(uint64_t from, uint64_t to) const {
    return from >= base_ && to <= base_ + length_;
  }

  std::vector<uint8_t> buffer_;
  int fd_ = -1;
  int watch_ = -1;  // on a file still being written, in FileChanges; -1 without one
  uint64_t size_ = 0;
  uint64_t base_ = 0;  // file offset of buffer_[0]
  size_t length_ = 0;  // bytes loaded
  bool failed_ = false;
  std::function<bool()> still_writing_;  // empty once the file is whole
};

}  // namespace zipnav
