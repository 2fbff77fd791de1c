// Minimal ZIP writing and reading for the old-method fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zipnav::oldzip::testing {

struct Member {
  std::string name;
  uint16_t method = 0;
  uint16_t flags = 0;
  uint32_t crc = 0;
  uint32_t size = 0;
  std::vector<uint8_t> compressed;
};

// A member of `data` compressed with `method` (1..6) and `flags` by the test encoders.
Member Compress(std::string name, uint16_t method, uint16_t flags,
                const std::vector<uint8_t>& data);

// Local headers, data, central directory, end record; version 1.0 (10) needed and made by.
std::vector<uint8_t> WriteZip(const std::vector<Member>& members);

// Members by the central directory; an empty list if it cannot be read.
std::vector<Member> ReadZip(const std::vector<uint8_t>& zip);

std::vector<uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
uint32_t Crc32(const std::vector<uint8_t>& bytes);

}  // namespace zipnav::oldzip::testing
