#include "tools/toolcli/machine_listing.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "tools/toolcli/toolcli.h"

namespace zipnav::tools {

namespace {

// The length of the UTF-8 sequence at text[i], or 0 when none starts there.
size_t Utf8Length(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  if (length == 2 && lead < 0xC2) return 0;  // an overlong form
  return length;
}

}  // namespace

bool AsksForJson(const std::vector<std::string>& args) {
  for (const std::string& arg : args)
    if (SameWord(arg, kJsonSwitch)) return true;
  return false;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else if (const size_t length = Utf8Length(text, i); length > 0) {
      out.append(text.substr(i, length));
      i += length;
      continue;
    } else {
      out += "\\ufffd";
    }
    ++i;
  }
  return out + "\"";
}

std::string JsonLine(const ListedMember& member) {
  const std::time_t when = static_cast<std::time_t>(member.mtime);
  std::tm tm{};
  char time_text[32] = "";
  if (localtime_r(&when, &tm)) std::strftime(time_text, sizeof time_text, "%Y-%m-%dT%H:%M:%S", &tm);
  char numbers[128];
  std::snprintf(numbers, sizeof numbers, ",\"size\":%" PRIu64 ",\"packed\":%" PRIu64 ",\"time\":\"%s\",",
                member.size, member.packed, time_text);
  char crc[16];
  std::snprintf(crc, sizeof crc, "%0*" PRIX32, member.crc_digits, member.crc);
  return "{\"name\":" + JsonString(member.name) + numbers + "\"method\":" + JsonString(member.method) +
         ",\"crc\":\"" + crc + "\",\"directory\":" + (member.directory ? "true" : "false") + "}\n";
}

}  // namespace zipnav::tools
