#pragma once
// Writing extracted files below a target directory and nowhere else: every part of a path is
// opened relative to the one before without following links, files are made under a fresh
// name and renamed into place only when complete, and names are matched to existing entries
// case-insensitively as DOS sees them.
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/dos/host_file.h"

namespace zipnav::pkunzip {

class SafeTarget {
 public:
  explicit SafeTarget(const std::filesystem::path& root);

  bool ok() const { return static_cast<bool>(root_); }

  enum class Placed { kWritten, kExists };
  // Fills a file through write(fd) -> false on failure, then puts it in place at the relative
  // path (replacing a file there only with overwrite); or says what failed.
  dos::Result<Placed> WriteFile(const std::filesystem::path& relative, bool overwrite, mode_t mode,
                                time_t mtime, const std::function<bool(int fd)>& write);
  dos::Result<void> MakeDirectories(const std::filesystem::path& relative);

 private:
  // The directory holding the last part of relative, opened (created when missing).
  dos::Result<dos::HostFile> OpenParent(const std::filesystem::path& relative);

  dos::HostFile root_;
};

}  // namespace zipnav::pkunzip
