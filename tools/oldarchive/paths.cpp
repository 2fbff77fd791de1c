#include "oldarchive/paths.h"

#include <sys/statvfs.h>

#include <cinttypes>
#include <cstdio>

namespace zipnav::oldarchive {

namespace fs = std::filesystem;

std::optional<fs::path> FindTarget(const dos::Machine& dos, std::string name) {
  if (name.size() > 1 && name.ends_with('\\') && !name.ends_with(":\\")) name.pop_back();
  auto host = dos.Resolve(name);
  if (host && fs::is_directory(*host)) return host;
  return std::nullopt;
}

std::optional<members::SafeTree> OpenTarget(const fs::path& target, Archive& sizes) {
  struct statvfs fs_info {};
  if (statvfs(target.c_str(), &fs_info) == 0) {
    uint64_t free_bytes = static_cast<uint64_t>(fs_info.f_bavail) * fs_info.f_frsize;
    uint64_t needed = 0;
    while (const Member* member = sizes.Next()) needed += member->original_size;
    if (needed > free_bytes) {
      std::printf("Not enough disk space: %" PRIu64 " bytes needed, %" PRIu64 " free\n", needed,
                  free_bytes);
      return std::nullopt;
    }
  }
  members::Opened root = members::SafeTree::OpenRoot(target);
  if (!root) {
    std::printf("Cannot open the target: %s\n", root.message().c_str());
    return std::nullopt;
  }
  return members::SafeTree(std::move(*root));
}

}  // namespace zipnav::oldarchive
