#include "program/find_on_path.h"

namespace zipnav {

namespace {
// Every attribute but the directory's: a plain file, hidden or not.
constexpr uint8_t kPlainFile = dos::kReadOnly | dos::kHidden | dos::kSystem | dos::kArchive;

bool IsPlainFile(const dos::Machine& dos, std::string_view path, dos::Snapshot& snapshot) {
  bool found = false;
  dos.FindFiles(
      path, kPlainFile,
      [&](const dos::DirEntry&) {
        found = true;
        return false;
      },
      snapshot);
  return found;
}

std::optional<std::string> SearchPath(const dos::Machine& dos, std::string_view name,
                                      dos::Snapshot& snapshot) {
  if (IsPlainFile(dos, name, snapshot)) return std::string(name);
  const std::string path = dos.GetEnv("PATH");
  size_t start = 0;
  while (start <= path.size() && !path.empty()) {
    size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    std::string candidate = path.substr(start, end - start);
    if (candidate.empty() || (candidate.back() != '\\' && candidate.back() != ':'))
      candidate += '\\';
    candidate += name;
    if (IsPlainFile(dos, candidate, snapshot)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}
}  // namespace

std::optional<std::string> FindOnPath(const dos::Machine& dos, std::string_view name,
                                      dos::Snapshot& snapshot) {
  const std::optional<std::string> hit = SearchPath(dos, name, snapshot);
  if (!hit) return std::nullopt;
  // The search matched a mask: a name DOS refuses (cut to 8.3, or with wildcards) ends here.
  std::optional<std::string> full = dos.FullPath(*hit);
  if (!full || !IsPlainFile(dos, *full, snapshot)) return std::nullopt;
  return full;
}

std::optional<std::string> FindOnPath(const dos::Machine& dos, std::string_view name) {
  dos::Snapshot snapshot;
  return FindOnPath(dos, name, snapshot);
}

}  // namespace zipnav
