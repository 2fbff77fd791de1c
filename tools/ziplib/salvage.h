#pragma once
// Finding members by their local headers, for an archive whose central directory is damaged
// or missing: each candidate's data is decoded to find where it ends (data descriptors with
// or without their signature) and to check its CRC. A member that cannot be decoded here
// (encrypted, or in another method) is kept unchecked when where it ends is certain: its
// sizes lead to the next record, or a signed data descriptor names its length. The members
// kept are then written as they are, byte for byte, into a new archive.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dos/result.h"
#include "ziplib/mapped_file.h"
#include "ziplib/names.h"

namespace zipnav::ziplib {

struct Found {
  uint64_t offset = 0;  // of the local header
  uint16_t version = 0;  // needed to extract
  StoredName stored;
  std::string name;  // host form
  uint16_t method = 0;
  uint16_t flags = 0;  // general purpose flags
  uint16_t dos_time = 0;
  uint16_t dos_date = 0;
  uint32_t crc = 0;
  uint64_t size = 0;
  std::span<const uint8_t> packed;  // the stored bytes, inside the scanned file
  size_t descriptor = 0;             // the length of the data descriptor after them
  bool intact = false;               // whole, to be kept
  bool checked = false;              // and its data decoded and its CRC checked
  std::string problem;  // why it is lost, or why it could not be checked
  // Set by the caller before writing: the data encoded again (an old method as deflate, which
  // more readers decode), written under a local header of its own.
  struct Rewritten {
    uint16_t method = 0;
    std::vector<uint8_t> data;
  };
  std::optional<Rewritten> rewritten;
  // Set by the caller from a readable central directory: the writer's system and the file
  // attributes (a folder's, a Unix mode), which local headers do not carry.
  struct Attributes {
    uint16_t made_by = 0;
    uint32_t external = 0;
  };
  std::optional<Attributes> attributes;
};

struct Salvage {
  std::vector<Found> members;
  std::optional<std::string> comment;  // from an end record, when one is found
};

// file is a read-only mapping of the whole file: what the scan has read through is handed
// back to the system as it goes (the pages are read again if touched), so a member of any
// size costs memory only for the piece being read.
// reached, when given, hears how far into the file the scan has come.
Salvage ScanLocalHeaders(std::span<const uint8_t> file,
                         const std::function<void(uint64_t)>& reached = {});

// Hands back the whole pages of data[from, to), data lying in a read-only file mapping, and
// returns where the next call is to start (the first byte not handed back), so that pieces
// read one after the other are handed back whole.
size_t HandBackPages(std::span<const uint8_t> data, size_t from, size_t to);

// Writes the members of file (the scanned one) that kept names, in that order, as they are
// there (or rewritten), with a new central directory and this comment, in place of target:
// whole or not at all, and not at all when file was cut short while it was read.
// written, when given, hears how many of the members' bytes are written.
dos::Result<void> WriteSalvaged(const std::filesystem::path& target, const MappedFile& file,
                                const std::vector<const Found*>& kept, const std::string& comment,
                                const std::function<void(uint64_t)>& written = {});

}  // namespace zipnav::ziplib
