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
#include <random>
#include <string>

#include "platform/dos/host_file.h"
#include "tools/members/member_name.h"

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
  // The directory holding the last part of relative, opened (created when missing), and its
  // key among names_.
  dos::Result<dos::HostFile> OpenParent(const std::filesystem::path& relative, std::string& key);
  dos::Result<dos::HostFile> OpenBelow(int parent_fd, const std::string& key, const std::string& part);

  dos::HostFile root_;
  members::FolderNames names_;  // each directory read once, however many files go there
  std::minstd_rand random_;      // the work files' names, seeded once: seeding costs a system call
};

}  // namespace zipnav::pkunzip
