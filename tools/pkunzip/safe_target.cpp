#include "pkunzip/safe_target.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/dos/host_file.h"
#include "tools/members/member_name.h"
#include "ziplib/atomic_update.h"
#include "ziplib/names.h"

namespace zipnav::pkunzip {

namespace fs = std::filesystem;

using members::EntryAnswering;

namespace {

// A file being extracted, until it is complete: the prefix, the writer's process id and a
// random part, so that the next extraction into the target removes what a killed one left.
constexpr const char* kTempPrefix = ".pkunzip.";

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

dos::HostFile OpenDirectoryBelow(int parent_fd, const std::string& part, bool create,
                                 std::string& why) {
  std::string name = EntryAnswering(parent_fd, part);
  dos::HostFile fd(openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd && errno == ENOENT && create) {
    if (mkdirat(parent_fd, name.c_str(), 0777) != 0 && errno != EEXIST) {
      why = Errno("cannot make directory " + name);
      return fd;
    }
    fd = dos::HostFile(openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  if (!fd) {
    why = (errno == ELOOP || errno == ENOTDIR) ? name + " is a link or not a directory"
                                              : Errno("cannot open directory " + name);
  }
  return fd;
}

}  // namespace

SafeTarget::SafeTarget(const fs::path& root)
    : root_(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (root_) ziplib::RemoveStaleFiles(root, kTempPrefix);
}

dos::HostFile SafeTarget::OpenParent(const fs::path& relative, std::string& why) {
  dos::HostFile dir(dup(root_.get()));
  for (const fs::path& part : relative.parent_path()) {
    dir = OpenDirectoryBelow(dir.get(), part.string(), true, why);
    if (!dir) break;
  }
  return dir;
}

bool SafeTarget::MakeDirectories(const fs::path& relative, std::string& why) {
  return static_cast<bool>(OpenParent(relative / "x", why));
}

SafeTarget::Result SafeTarget::WriteFile(const fs::path& relative, bool overwrite, mode_t mode,
                                         time_t mtime, const std::function<bool(int fd)>& write,
                                         std::string& why) {
  const dos::HostFile parent = OpenParent(relative, why);
  if (!parent) return Result::kFailed;
  const int dir = parent.get();

  std::string leaf = EntryAnswering(dir, relative.filename().string());
  struct stat existing {};
  if (fstatat(dir, leaf.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(existing.st_mode)) {
      why = "a directory of that name exists";
      return Result::kFailed;
    }
    if (!overwrite) return Result::kExists;
  }

  std::random_device random;
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "%08x.%08x", static_cast<unsigned>(getpid()), random());
  std::string temp = std::string(kTempPrefix) + suffix;
  dos::HostFile file(openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           mode & 0777));
  if (!file) {
    why = Errno("cannot create " + leaf);
    return Result::kFailed;
  }
  bool written = write(file.get());
  if (written) {
    timespec times[2] = {{mtime, 0}, {mtime, 0}};
    futimens(file.get(), times);
  }
  if (!file.Close() && written) {
    written = false;
    why = Errno("cannot write " + leaf);
  }
  // rename replaces a link at the name itself, never what it points to.
  if (written && renameat(dir, temp.c_str(), dir, leaf.c_str()) != 0) {
    written = false;
    why = Errno("cannot put " + leaf + " in place");
  }
  if (!written) {
    unlinkat(dir, temp.c_str(), 0);
    if (why.empty()) why = "write failed";
    return Result::kFailed;
  }
  return Result::kWritten;
}

}  // namespace zipnav::pkunzip
