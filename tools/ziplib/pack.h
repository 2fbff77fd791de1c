#pragma once
// Compressing new members with libdeflate, handed to libzip as finished raw deflate data.
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <memory>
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
// Reads a whole file; false when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& data);
// Reads a whole file and packs it.
Packed PackFile(const std::filesystem::path& path, int level);

// A libzip source serving packed data; the entry must get the same compression method
// (zip_set_file_compression) so that libzip writes the data as it is.
zip_source_t* PackedSource(zip_t* zip, std::shared_ptr<const Packed> packed, time_t mtime);

}  // namespace zipnav::ziplib
