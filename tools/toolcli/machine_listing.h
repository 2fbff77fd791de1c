#pragma once
// The listing a program reads (--json): one JSON object a line per member, the keys always
// in this order and nothing else on the line, so a caller may parse it as JSON or match it
// with a regular expression:
//   {"name":"DOCS/README.TXT","size":1234,"packed":567,"time":"1996-03-01T12:00:00",
//    "method":"lh5","crc":"1A2B","directory":false}
// name: the member's name as the listing shows it, "/" between directories, UTF-8, with
// JSON escapes for '"', '\' and control bytes; time: local time; crc: hexadecimal, as wide
// as the format's CRC.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zipnav::tools {

struct ListedMember {
  std::string name;
  uint64_t size = 0;
  uint64_t packed = 0;
  int64_t mtime = 0;  // seconds since the epoch
  std::string method;
  uint32_t crc = 0;
  int crc_digits = 8;
  bool directory = false;
};

// The word that asks for the machine form, in any case.
inline constexpr std::string_view kJsonSwitch = "--json";
bool AsksForJson(const std::vector<std::string>& args);

// text as a JSON string, quotes included; bytes that are no UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);
// The member's line, "\n" included.
std::string JsonLine(const ListedMember& member);

}  // namespace zipnav::tools
