#pragma once
// Compressing new members with libdeflate, handed to libzip as finished raw deflate data.
#include <libdeflate.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/dos/host_file.h"

namespace zipnav::ziplib {

struct Packed {
  uint16_t method = ZIP_CM_STORE;
  std::vector<uint8_t> data;  // as stored in the archive, when held in memory
  dos::HostFile fd;           // else they are read from here: the file itself, or a
                              // temporary file holding its deflated bytes (owned, closed by
                              // Close())
  uint64_t packed_size = 0;   // as stored in the archive
  uint64_t size = 0;          // of the original data
  uint32_t crc = 0;           // of the original data
  std::string error;          // set when the file could not be read
  void Close();               // frees the stored bytes, keeping the figures
};

// Deflates data at a libdeflate level (1..12), keeping it stored when deflate does not pay.
Packed PackData(std::vector<uint8_t> data, int level);
// The same with a compressor of the caller's (may be null for empty data).
Packed PackData(std::vector<uint8_t> data, libdeflate_compressor* compressor);
// What PackData holds beside the data and its output: libdeflate's compressor at that level.
uint64_t CompressorBytes(int level);
// Reads a whole file and packs it.
Packed PackFile(const std::filesystem::path& path, libdeflate_compressor* compressor);
// Packs a file too big for memory with zlib at zlib_level, in kStreamPackBytes, deflating
// into a temporary file in spill_dir; it stays stored (read from the file itself) when
// deflate does not pay.
constexpr uint64_t kStreamPackBytes = uint64_t{2} << 20;
Packed PackFileStreamed(const std::filesystem::path& path, int zlib_level,
                        const std::filesystem::path& spill_dir);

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

// For sources of stored bytes: the answer to ZIP_SOURCE_STAT (raw.data is not looked at;
// stored_size is the size of the bytes served). They answer ZIP_SOURCE_SUPPORTS with
// ZIP_SOURCE_SUPPORTS_READABLE.
zip_int64_t StatStored(const RawMember& raw, uint64_t stored_size, void* data, zip_uint64_t len,
                       zip_error_t* error);

}  // namespace zipnav::ziplib
