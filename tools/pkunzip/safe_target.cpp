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

namespace {

// A file being extracted, until it is complete: the prefix, the writer's process id and a
// random part, so that the next extraction into the target removes what a killed one left.
constexpr const char* kTempPrefix = ".pkunzip.";

}  // namespace

dos::Result<dos::HostFile> SafeTarget::OpenBelow(int parent_fd, const std::string& key,
                                                 const std::string& part) {
  std::string name = names_.Answering(parent_fd, key, part);
  dos::HostFile fd(openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd && errno == ENOENT) {
    if (mkdirat(parent_fd, name.c_str(), 0777) == 0) names_.Added(key, name);
    else if (errno != EEXIST) return dos::HostFailure("cannot make directory " + name);
    fd = dos::HostFile(openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  if (fd) return fd;
  if (errno == ELOOP || errno == ENOTDIR)
    return dos::Failure{name + " is a link or not a directory", errno};
  return dos::HostFailure("cannot open directory " + name);
}

SafeTarget::SafeTarget(const fs::path& root)
    : root_(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), random_(std::random_device{}()) {
  if (root_) tools::RemoveStaleFiles(root, kTempPrefix);
}

dos::Result<dos::HostFile> SafeTarget::OpenParent(const fs::path& relative, std::string& key) {
  dos::Result<dos::HostFile> dir = dos::HostFile(dup(root_.get()));
  if (!*dir) return dos::HostFailure("cannot open the target");
  key.clear();
  for (const fs::path& part : relative.parent_path()) {
    const std::string name = names_.Answering(dir->get(), key, part.string());
    dir = OpenBelow(dir->get(), key, part.string());
    if (!dir) break;
    key += "/" + name;
  }
  return dir;
}

dos::Result<void> SafeTarget::MakeDirectories(const fs::path& relative) {
  std::string key;
  const dos::Result<dos::HostFile> dir = OpenParent(relative / "x", key);
  if (!dir) return dir.failure();
  return {};
}

dos::Result<SafeTarget::Placed> SafeTarget::WriteFile(const fs::path& relative, bool overwrite,
                                                      mode_t mode, time_t mtime,
                                                      const std::function<bool(int fd)>& write) {
  std::string key;
  const dos::Result<dos::HostFile> parent = OpenParent(relative, key);
  if (!parent) return parent.failure();
  const int dir = parent->get();

  std::string leaf = names_.Answering(dir, key, relative.filename().string());
  struct stat existing {};
  if (fstatat(dir, leaf.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(existing.st_mode)) return dos::Failure{"a directory of that name exists"};
    if (!overwrite) return Placed::kExists;
  }

  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "%08x.%08x", static_cast<unsigned>(getpid()),
                static_cast<unsigned>(random_()));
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
  names_.Added(key, leaf);
  return Placed::kWritten;
}

}  // namespace zipnav::pkunzip
