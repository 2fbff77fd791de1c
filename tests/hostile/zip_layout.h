#pragma once
// Where the parts of a well-formed sample archive lie, so a test can cut, flip and patch
// exactly the header field or data byte it means.
#include <cstdint>
#include <string>
#include <vector>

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
  ZipLayout layout;
  layout.end_record = zip.rfind(std::string("PK\5\6", 4));
  layout.directory = Get(zip, layout.end_record + 16, 4);
  size_t at = layout.directory;
  for (uint32_t i = 0, count = Get(zip, layout.end_record + 10, 2); i < count; ++i) {
    MemberLayout m;
    m.central = at;
    m.method = static_cast<uint16_t>(Get(zip, at + 10, 2));
    m.packed = Get(zip, at + 20, 4);
    const size_t name_length = Get(zip, at + 28, 2);
    m.name = zip.substr(at + 46, name_length);
    m.local = Get(zip, at + 42, 4);
    m.data = m.local + 30 + Get(zip, m.local + 26, 2) + Get(zip, m.local + 28, 2);
    layout.members.push_back(m);
    at += 46 + name_length + Get(zip, at + 30, 2) + Get(zip, at + 32, 2);
  }
  return layout;
}

}  // namespace zipnav::test
