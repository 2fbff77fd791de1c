#include "ziplib/names.h"

#include "platform/dos/cp437.h"

namespace zipnav::ziplib {

std::string HostName(const StoredName& name) {
  return name.utf8 ? name.bytes : Cp437ToUtf8(name.bytes);
}

StoredName StoreName(std::string_view host_name) {
  if (auto cp437 = Utf8ToCp437(host_name)) return {*cp437, false};
  return {std::string(host_name), true};
}

std::string ReportName(std::string_view host_name) {
  if (auto cp437 = Utf8ToCp437(host_name)) return *cp437;
  std::string out;
  for (unsigned char ch : host_name) {
    if (ch < 0x80) out += static_cast<char>(ch);
    else if ((ch & 0xC0) != 0x80) out += '?';  // one mark per UTF-8 sequence
  }
  return out;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

SafePath SafeMemberPath(std::string_view host_name) {
  if (host_name.empty()) return {{}, "empty name"};
  if (host_name.front() == '/' || host_name.front() == '\\') return {{}, "absolute path"};
  if (host_name.size() >= 2 && host_name[1] == ':') return {{}, "drive letter"};
  std::filesystem::path out;
  size_t start = 0;
  while (start <= host_name.size()) {
    size_t end = host_name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = host_name.size();
    std::string_view part = host_name.substr(start, end - start);
    if (part == "..") return {{}, "\"..\" in path"};
    if (part.find('\0') != std::string_view::npos) return {{}, "NUL in name"};
    if (!part.empty() && part != ".") out /= std::string(part);
    start = end + 1;
  }
  if (out.empty()) return {{}, "empty name"};
  return {out, {}};
}

}  // namespace zipnav::ziplib
