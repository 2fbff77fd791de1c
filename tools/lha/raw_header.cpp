#include "tools/lha/raw_header.h"

namespace zipnav::lha {

namespace {

constexpr uint8_t kFileNameHeader = 0x01, kDirectoryHeader = 0x02, kAttributesHeader = 0x40;

std::string Separated(std::span<const uint8_t> bytes) {
  std::string text(bytes.begin(), bytes.end());
  for (char& c : text)
    if (c == '\xff' || c == '\\') c = '/';
  return text;
}

// The header's name field (levels 0 and 1) and extended headers (levels 1 and 2), each
// handed to take as (type, data); the name field as type 0x01. False for a level the
// walk does not know or a name field past the end.
template <typename Take>
bool Walk(std::span<const uint8_t> raw, int level, const Take& take) {
  auto u16 = [&](size_t at) { return at + 2 <= raw.size() ? size_t{raw[at]} | size_t{raw[at + 1]} << 8 : 0; };
  size_t next = 0, at = 0;  // the first extended header's size, and where it starts
  if (level == 0 || level == 1) {
    if (raw.size() < 22 || raw.size() < 22 + size_t{raw[21]}) return false;
    take(kFileNameHeader, raw.subspan(22, raw[21]));
    if (level == 1) {
      at = size_t{raw[0]} + 2;
      next = u16(at - 2);
    }
  } else if (level == 2) {
    at = 26;
    next = u16(24);
  } else {
    return false;
  }
  // Each extended header: type, data, the size of the next one.
  for (; next >= 3 && at + next <= raw.size(); at += next, next = u16(at - 2))
    take(raw[at], raw.subspan(at + 1, next - 3));
  return true;
}

}  // namespace

std::string StoredName(std::span<const uint8_t> raw, int level) {
  std::string directory, file;
  const bool walked = Walk(raw, level, [&](uint8_t type, std::span<const uint8_t> data) {
    if (type == kFileNameHeader) file = Separated(data);
    else if (type == kDirectoryHeader) directory = Separated(data);
  });
  if (!walked) return {};
  if (!directory.empty() && !directory.ends_with('/')) directory += '/';
  return directory + file;
}

bool MarkedDirectory(std::span<const uint8_t> raw, int level) {
  constexpr uint8_t kDirectoryBit = 0x10;
  // Levels 0 and 1 have the attribute byte in the header; level 2 has none there.
  uint8_t attributes = (level == 0 || level == 1) && raw.size() > 19 ? raw[19] : 0;
  Walk(raw, level, [&](uint8_t type, std::span<const uint8_t> data) {
    if (type == kAttributesHeader && !data.empty()) attributes = data[0];
  });
  return attributes & kDirectoryBit;
}

bool Climbs(const std::string& name) {
  for (size_t start = 0;;) {
    const size_t end = name.find_first_of("/\\", start);
    if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

}  // namespace zipnav::lha
