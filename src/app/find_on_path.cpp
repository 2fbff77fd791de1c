#include "app/find_on_path.h"

namespace zipnav {

namespace {
bool IsPlainFile(const dos::Machine& dos, std::string_view path) {
  uint8_t attr = 0;
  return dos.GetAttr(path, attr) == dos::Status::kOk &&
         (attr & (dos::kDirectory | dos::kVolumeLabel)) == 0;
}

std::optional<std::string> SearchPath(const dos::Machine& dos, std::string_view name) {
  if (IsPlainFile(dos, name)) return std::string(name);
  const std::string path = dos.GetEnv("PATH");
  size_t start = 0;
  while (start <= path.size() && !path.empty()) {
    size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    std::string candidate = path.substr(start, end - start);
    if (candidate.empty() || (candidate.back() != '\\' && candidate.back() != ':'))
      candidate += '\\';
    candidate += name;
    if (IsPlainFile(dos, candidate)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}
}  // namespace

std::optional<std::string> FindOnPath(const dos::Machine& dos, std::string_view name) {
  const std::optional<std::string> hit = SearchPath(dos, name);
  if (!hit) return std::nullopt;
  std::optional<std::string> full = dos.FullPath(*hit);
  if (!full || !IsPlainFile(dos, *full)) return std::nullopt;
  return full;
}

}  // namespace zipnav
