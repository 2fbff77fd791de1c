#pragma once
// A file mapped for reading whole, as the directory checks and the salvage scan read it.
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

 private:
  std::span<const uint8_t> bytes_;
  bool opened_ = false;
  bool empty_ = false;
};

}  // namespace zipnav::ziplib
