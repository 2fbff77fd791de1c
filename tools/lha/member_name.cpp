#include "tools/lha/member_name.h"

#include "platform/dos/cp437.h"

namespace zipnav::lha {

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    if (c < 0x80) extra = 0;
    else if ((c & 0xE0) == 0xC0 && c >= 0xC2) extra = 1;
    else if ((c & 0xF0) == 0xE0) extra = 2;
    else if ((c & 0xF8) == 0xF0 && c <= 0xF4) extra = 3;
    else return false;
    if (text.size() - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

std::variant<std::vector<std::string>, std::string> HostParts(std::string_view raw,
                                                              bool utf8_names) {
  if (raw.empty()) return std::string("empty name");
  if (raw.front() == '/' || raw.front() == '\\') return std::string("absolute name");
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= raw.size(); ++i) {
    if (i < raw.size() && raw[i] != '/' && raw[i] != '\\') continue;
    std::string_view part = raw.substr(start, i - start);
    start = i + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::string("\"..\" in name");
    if (part.find(':') != std::string_view::npos) return std::string("drive or device in name");
    bool keep_bytes = utf8_names && IsValidUtf8(part);
    parts.push_back(keep_bytes ? std::string(part) : Cp437ToUtf8(part));
  }
  if (parts.empty()) return std::string("empty name");
  return parts;
}

}  // namespace zipnav::lha
