#pragma once
// A file mapped for reading whole, as the directory checks and the salvage scan read it.
// Another process may cut the file short while it is mapped: a page past the new end then
// reads as zeros instead of ending the process with SIGBUS, and intact() turns false, so
// whatever was read from the mapping is known to be unreliable.
#include <cstdint>
#include <filesystem>
#include <span>

namespace zipnav::ziplib {

class MappedFile {
 public:
  explicit MappedFile(const std::filesystem::path& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // The file could be opened and its size read.
  bool opened() const { return opened_; }
  // Every byte of the file is in bytes(): it is mapped, or empty.
  bool whole() const { return opened_ && (!bytes_.empty() || empty_); }
  std::span<const uint8_t> bytes() const { return bytes_; }
  // No page read so far lay past the file's end: the file was not cut short under us.
  bool intact() const;

 private:
  std::span<const uint8_t> bytes_;
  int slot_ = -1;  // the mapping's place among those the SIGBUS handler guards
  bool opened_ = false;
  bool empty_ = false;
};

// What a tool says when intact() turned false.
inline constexpr const char* kCutShort = "the file was cut short while it was read";

}  // namespace zipnav::ziplib
