#pragma once
// Where the parts of a well-formed sample archive lie, so a test can cut, flip and patch
// exactly the header field or data byte it means.
#include <cstdint>
#include <string>
#include <vector>

#include "ziplib/zip_format.h"

namespace zipnav::test {

struct MemberLayout {
  std::string name;
  size_t local = 0;    // local header
  size_t data = 0;     // first byte of the stored data
  size_t packed = 0;   // stored bytes
  size_t central = 0;  // central directory entry
  uint16_t method = 0;
  size_t End() const { return data + packed; }
};

struct ZipLayout {
  std::vector<MemberLayout> members;
  size_t directory = 0;   // first central entry
  size_t end_record = 0;  // "PK\5\6"
};

inline uint32_t Get(const std::string& bytes, size_t at, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

inline void Put(std::string& bytes, size_t at, int width, uint64_t value) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

inline ZipLayout LayoutOf(const std::string& zip) {
  using namespace ziplib::zip;
  ZipLayout layout;
  layout.end_record = zip.rfind(std::string(kEndMagic, 4));
  layout.directory = Get(zip, layout.end_record + end::kDirectoryOffset, 4);
  size_t at = layout.directory;
  for (uint32_t i = 0, count = Get(zip, layout.end_record + end::kCount, 2); i < count; ++i) {
    MemberLayout m;
    m.central = at;
    m.method = static_cast<uint16_t>(Get(zip, at + central::kMethod, 2));
    m.packed = Get(zip, at + central::kPacked, 4);
    const size_t name_length = Get(zip, at + central::kNameLength, 2);
    m.name = zip.substr(at + kCentralSize, name_length);
    m.local = Get(zip, at + central::kOffset, 4);
    m.data = m.local + kLocalSize + Get(zip, m.local + local::kNameLength, 2) +
             Get(zip, m.local + local::kExtraLength, 2);
    layout.members.push_back(m);
    at += kCentralSize + name_length + Get(zip, at + central::kExtraLength, 2) +
          Get(zip, at + central::kCommentLength, 2);
  }
  return layout;
}

}  // namespace zipnav::test
