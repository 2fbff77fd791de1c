#pragma once
// Finding members by their local headers, for an archive whose central directory is damaged
// or missing: each candidate's data is decoded to find where it ends (data descriptors with
// or without their signature) and to check its CRC.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ziplib/names.h"

namespace zipnav::ziplib {

struct Found {
  uint64_t offset = 0;  // of the local header
  StoredName stored;
  std::string name;  // host form
  uint16_t method = 0;
  uint16_t flags = 0;  // general purpose flags
  uint16_t dos_time = 0;
  uint16_t dos_date = 0;
  uint32_t crc = 0;
  uint64_t size = 0;
  std::span<const uint8_t> packed;  // the stored bytes, inside the scanned file
  bool intact = false;
  std::string problem;  // why it is lost
};

struct Salvage {
  std::vector<Found> members;
  std::optional<std::string> comment;  // from an end record, when one is found
};

Salvage ScanLocalHeaders(std::span<const uint8_t> file);

}  // namespace zipnav::ziplib
