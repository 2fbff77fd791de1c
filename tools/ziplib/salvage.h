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

// file is a read-only mapping of the whole file: what the scan has read through is handed
// back to the system as it goes (the pages are read again if touched), so a member of any
// size costs memory only for the piece being read.
Salvage ScanLocalHeaders(std::span<const uint8_t> file);

// Hands back the whole pages of data[from, to), data lying in a read-only file mapping, and
// returns where the next call is to start (the first byte not handed back), so that pieces
// read one after the other are handed back whole.
size_t HandBackPages(std::span<const uint8_t> data, size_t from, size_t to);

}  // namespace zipnav::ziplib
