#pragma once
// Compressing new members with libdeflate, handed to libzip as finished raw deflate data.
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zipnav::ziplib {

struct Packed {
  uint16_t method = ZIP_CM_STORE;
  std::vector<uint8_t> data;  // as stored in the archive
  uint64_t size = 0;          // of the original data
  uint32_t crc = 0;           // of the original data
  std::string error;          // set when the file could not be read
};

// Deflates data at a libdeflate level (1..12), keeping it stored when deflate does not pay.
Packed PackData(std::vector<uint8_t> data, int level);
// Reads a whole file and packs it.
Packed PackFile(const std::filesystem::path& path, int level);
// For a file too big to pack in memory: whether deflating it makes it smaller than storing
// it, judged by a fast streamed deflate; false also when it cannot be read.
bool DeflatePays(const std::filesystem::path& path);

// A member's stored bytes with what libzip needs to write them as they are: the entry keeps
// the default compression (or is set to Stored for stored data), and libzip takes method,
// sizes and CRC from here instead of compressing.
struct RawMember {
  std::span<const uint8_t> data;
  uint16_t method = ZIP_CM_STORE;
  uint64_t size = 0;
  uint32_t crc = 0;
  time_t mtime = 0;
  // data lies in a read-only file mapping: its pages are handed back once served, so a large
  // member costs no memory.
  bool mapped = false;
};
// owner keeps the bytes alive as long as libzip holds the source.
zip_source_t* RawSource(zip_t* zip, const RawMember& raw, std::shared_ptr<const void> owner);

}  // namespace zipnav::ziplib
