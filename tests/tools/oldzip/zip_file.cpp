#include "tests/tools/oldzip/zip_file.h"

#include <zlib.h>

#include <fstream>
#include <iterator>

#include "tests/tools/oldzip/encoders.h"

namespace zipnav::oldzip::testing {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
uint32_t Get16(const std::vector<uint8_t>& in, size_t at) {
  return in[at] | static_cast<uint32_t>(in[at + 1]) << 8;
}
uint32_t Get32(const std::vector<uint8_t>& in, size_t at) {
  return Get16(in, at) | Get16(in, at + 2) << 16;
}

constexpr uint32_t kDosTime = (12 << 11) | (0 << 5);          // 12:00:00
constexpr uint32_t kDosDate = ((1993 - 1980) << 9) | (1 << 5) | 1;  // 1993-01-01

void PutCommon(std::vector<uint8_t>& out, const Member& m) {
  Put16(out, 10);  // version needed: 1.0
  Put16(out, m.flags);
  Put16(out, m.method);
  Put16(out, kDosTime);
  Put16(out, kDosDate);
  Put32(out, m.crc);
  Put32(out, static_cast<uint32_t>(m.compressed.size()));
  Put32(out, m.size);
  Put16(out, static_cast<uint32_t>(m.name.size()));
  Put16(out, 0);  // extra field
}

}  // namespace

uint32_t Crc32(const std::vector<uint8_t>& bytes) {
  return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

Member Compress(std::string name, uint16_t method, uint16_t flags,
                const std::vector<uint8_t>& data) {
  Member m{std::move(name), method, flags, Crc32(data), static_cast<uint32_t>(data.size()), {}};
  if (method == 1) {
    m.compressed = Shrink(data);
  } else if (method >= 2 && method <= 5) {
    m.compressed = Reduce(method - 1, data);
  } else {
    m.compressed = Implode(flags, data);
  }
  return m;
}

std::vector<uint8_t> WriteZip(const std::vector<Member>& members) {
  std::vector<uint8_t> out;
  std::vector<uint32_t> offsets;
  for (const Member& m : members) {
    offsets.push_back(static_cast<uint32_t>(out.size()));
    Put32(out, 0x04034b50);
    PutCommon(out, m);
    out.insert(out.end(), m.name.begin(), m.name.end());
    out.insert(out.end(), m.compressed.begin(), m.compressed.end());
  }
  const uint32_t directory = static_cast<uint32_t>(out.size());
  for (size_t i = 0; i < members.size(); ++i) {
    const Member& m = members[i];
    Put32(out, 0x02014b50);
    Put16(out, 10);  // made by: MS-DOS, 1.0
    PutCommon(out, m);
    Put16(out, 0);   // comment
    Put16(out, 0);   // disk
    Put16(out, 0);   // internal attributes
    Put32(out, 0x20);  // archive bit
    Put32(out, offsets[i]);
    out.insert(out.end(), m.name.begin(), m.name.end());
  }
  const uint32_t directory_size = static_cast<uint32_t>(out.size()) - directory;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(members.size()));
  Put16(out, static_cast<uint32_t>(members.size()));
  Put32(out, directory_size);
  Put32(out, directory);
  Put16(out, 0);
  return out;
}

std::vector<Member> ReadZip(const std::vector<uint8_t>& zip) {
  if (zip.size() < 22) return {};
  size_t end = zip.size() - 22;
  while (Get32(zip, end) != 0x06054b50) {
    if (end == 0) return {};
    --end;
  }
  std::vector<Member> members;
  size_t at = Get32(zip, end + 16);
  for (uint32_t i = 0; i < Get16(zip, end + 10); ++i) {
    if (at + 46 > zip.size() || Get32(zip, at) != 0x02014b50) return {};
    Member m;
    m.flags = static_cast<uint16_t>(Get16(zip, at + 8));
    m.method = static_cast<uint16_t>(Get16(zip, at + 10));
    m.crc = Get32(zip, at + 16);
    const uint32_t compressed_size = Get32(zip, at + 20);
    m.size = Get32(zip, at + 24);
    const uint32_t name_length = Get16(zip, at + 28);
    m.name.assign(zip.begin() + static_cast<long>(at + 46),
                  zip.begin() + static_cast<long>(at + 46 + name_length));
    const size_t local = Get32(zip, at + 42);
    const size_t data = local + 30 + Get16(zip, local + 26) + Get16(zip, local + 28);
    if (data + compressed_size > zip.size()) return {};
    m.compressed.assign(zip.begin() + static_cast<long>(data),
                        zip.begin() + static_cast<long>(data + compressed_size));
    members.push_back(std::move(m));
    at += 46 + name_length + Get16(zip, at + 30) + Get16(zip, at + 32);
  }
  return members;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace zipnav::oldzip::testing
