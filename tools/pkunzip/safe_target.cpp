#include "pkunzip/safe_target.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>

#include "platform/dos/host_file.h"
#include "tools/members/member_name.h"
#include "tools/toolcli/stale_files.h"
#include "ziplib/names.h"

namespace zipnav::pkunzip {

namespace fs = std::filesystem;

using members::EntryAnswering;

namespace {

// A file being extracted, until it is complete: the prefix, the writer's process id and a
// random part, so that the next extraction into the target removes what a killed one left.
constexpr const char* kTempPrefix = ".pkunzip.";

dos::Result<dos::HostFile> OpenDirectoryBelow(int parent_fd, const std::string& part, bool create) {
  std::string name = EntryAnswering(parent_fd, part);
  dos::HostFile fd(openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd && errno == ENOENT && create) {
    if (mkdirat(parent_fd, name.c_str(), 0777) != 0 && errno != EEXIST)
      return dos::HostFailure("cannot make directory " + name);
    fd = dos::HostFile(openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  if (fd) return fd;
  if (errno == ELOOP || errno == ENOTDIR)
    return dos::Failure{name + " is a link or not a directory", errno};
  return dos::HostFailure("cannot open directory " + name);
}

}  // namespace

SafeTarget::SafeTarget(const fs::path& root)
    : root_(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (root_) tools::RemoveStaleFiles(root, kTempPrefix);
}

dos::Result<dos::HostFile> SafeTarget::OpenParent(const fs::path& relative) {
  dos::Result<dos::HostFile> dir = dos::HostFile(dup(root_.get()));
  if (!*dir) return dos::HostFailure("cannot open the target");
  for (const fs::path& part : relative.parent_path()) {
    dir = OpenDirectoryBelow(dir->get(), part.string(), true);
    if (!dir) break;
  }
  return dir;
}

dos::Result<void> SafeTarget::MakeDirectories(const fs::path& relative) {
  const dos::Result<dos::HostFile> dir = OpenParent(relative / "x");
  if (!dir) return dir.failure();
  return {};
}

dos::Result<SafeTarget::Placed> SafeTarget::WriteFile(const fs::path& relative, bool overwrite,
                                                      mode_t mode, time_t mtime,
                                                      const std::function<bool(int fd)>& write) {
  const dos::Result<dos::HostFile> parent = OpenParent(relative);
  if (!parent) return parent.failure();
  const int dir = parent->get();

  std::string leaf = EntryAnswering(dir, relative.filename().string());
  struct stat existing {};
  if (fstatat(dir, leaf.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(existing.st_mode)) return dos::Failure{"a directory of that name exists"};
    if (!overwrite) return Placed::kExists;
  }

  std::random_device random;
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "%08x.%08x", static_cast<unsigned>(getpid()), random());
  std::string temp = std::string(kTempPrefix) + suffix;
  dos::HostFile file(openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           mode & 0777));
  if (!file) return dos::HostFailure("cannot create " + leaf);
  std::optional<dos::Failure> failure;
  if (!write(file.get())) {
    failure = dos::Failure{"write failed"};
  } else {
    timespec times[2] = {{mtime, 0}, {mtime, 0}};
    futimens(file.get(), times);
  }
  if (!file.Close() && !failure) failure = dos::HostFailure("cannot write " + leaf);
  // rename replaces a link at the name itself, never what it points to.
  if (!failure && renameat(dir, temp.c_str(), dir, leaf.c_str()) != 0)
    failure = dos::HostFailure("cannot put " + leaf + " in place");
  if (failure) {
    unlinkat(dir, temp.c_str(), 0);
    return *failure;
  }
  return Placed::kWritten;
}

}  // namespace zipnav::pkunzip
