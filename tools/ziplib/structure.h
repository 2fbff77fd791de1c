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

namespace zipnav::ziplib {

// A central entry as read for the checks.
struct DirectoryEntry {
  std::string name;   // stored bytes
  bool utf8 = false;  // taken as UTF-8 as it stands: flagged, or ASCII text
  uint16_t method = 0, flags = 0;
  uint32_t crc = 0;
  uint64_t size = 0, packed = 0;
  uint64_t offset = 0;  // of the local header
  uint64_t data = 0;    // where the stored bytes start; 0 when the local header is unsound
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

// The offset of the archive's end record: the last one whose comment fits in the file (bytes
// after it are download padding); npos when there is none.
size_t FindEndRecord(std::span<const uint8_t> file);

}  // namespace zipnav::ziplib
