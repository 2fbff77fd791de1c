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

struct Structure {
  std::string archive_problem;            // the directory itself is damaged
  std::vector<std::string> member_problems;  // one per central entry, in order; "" when sound
  bool ok() const;
};

Structure CheckStructure(const std::filesystem::path& archive);

// The offset of the archive's end record: the last one whose comment fits in the file (bytes
// after it are download padding); npos when there is none.
size_t FindEndRecord(std::span<const uint8_t> file);

}  // namespace zipnav::ziplib
