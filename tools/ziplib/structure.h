#pragma once
// The checks libzip leaves out unless ZIP_CHECKCONS is given (which would also refuse the
// padding downloads carry): every central entry against its local header, each member's
// data inside the file and before the directory, apart from every other member's, under a
// name no other member has. Overlapping members are how zip bombs multiply their data.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/dos/result.h"

namespace zipnav::ziplib {

// A central entry as read for the checks.
struct DirectoryEntry {
  std::string name;   // stored bytes
  bool utf8 = false;  // taken as UTF-8 as it stands: flagged, or ASCII text
  uint16_t method = 0, flags = 0;
  uint32_t crc = 0;
  uint16_t dos_time = 0, dos_date = 0;
  uint64_t size = 0, packed = 0;
  uint64_t offset = 0;  // of the local header
  uint64_t data = 0;    // where the stored bytes start; 0 when the local header is unsound
  uint16_t made_by = 0;   // the writer's version and, in the high byte, its system
  uint32_t external = 0;  // file attributes: DOS in the low byte, a Unix mode in the high half
};

struct Structure {
  std::string archive_problem;            // the directory itself is damaged
  std::vector<std::string> member_problems;  // one per central entry, in order; "" when sound
  std::vector<DirectoryEntry> entries;    // in central order, when the directory reads
  // Nothing in the directory that libzip reads another way or refuses: one end record ending
  // the file, one disk, no ZIP64, no Unicode name fields, no AES, only stored, deflated and
  // old methods, names without NUL bytes, UTF-8 flagged names and comments in ASCII, extra
  // fields that fill their areas. The entries then say all libzip would about each member.
  bool plain = false;
  bool ok() const;
};

Structure CheckStructure(const std::filesystem::path& archive);
// What libzip's reading adds to the check: a directory of which libzip read another number of
// members than the check did is damaged, though neither reading says so itself.
void CompareWithLibzip(Structure& structure, size_t libzip_members);

// Where the end record says the central directory lies: count entries from offset up to
// limit (the ZIP64 end record, or the end record). plain when the end records say nothing
// libzip reads another way (see Structure::plain).
struct DirectoryPlace {
  size_t end_at = 0;
  uint64_t offset = 0, limit = 0, count = 0;
  bool plain = false;
};
dos::Result<DirectoryPlace> LocateDirectory(std::span<const uint8_t> file);

// Where the central entry at at ends, when it is one and lies whole before limit; else 0.
size_t CentralEntryEnd(std::span<const uint8_t> file, size_t at, uint64_t limit);

// Reads the central entry at at (its bytes known to be there); false when it is not plain.
// Leaves data unset: that needs the local header.
bool ReadCentralEntry(std::span<const uint8_t> file, size_t at, DirectoryEntry& e);

// The offset of the archive's end record: the last one whose comment fits in the file (bytes
// after it are download padding); npos when there is none.
size_t FindEndRecord(std::span<const uint8_t> file);

}  // namespace zipnav::ziplib
