#include "tools/process/work_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace zipnav::process {

namespace fs = std::filesystem;

namespace {

// The folder's lock, taken without waiting; an empty one when another holds it.
dos::HostFile Lock(const fs::path& folder) {
  dos::HostFile fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd || flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return {};
  return fd;
}

}  // namespace

dos::Result<WorkFolder> WorkFolder::Make(const fs::path& parent) {
  // Another run's clean-up may take a folder made but not yet locked: then make another.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string name = (parent / (std::string(kWorkFolderPrefix) + "XXXXXX")).string();
    if (!mkdtemp(name.data())) return dos::Failure{dos::HostErrorText(errno), errno};
    dos::HostFile lock = Lock(name);
    struct stat held {}, there {};
    if (lock && fstat(lock.get(), &held) == 0 && lstat(name.c_str(), &there) == 0 &&
        held.st_ino == there.st_ino && held.st_dev == there.st_dev)
      return WorkFolder(name, std::move(lock));
  }
  return dos::Failure{"the work folder was taken away"};
}

WorkFolder::~WorkFolder() {
  if (!lock_) return;  // moved from
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void RemoveAbandonedWorkFolders(const fs::path& dir) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
    if (!entry.path().filename().string().starts_with(kWorkFolderPrefix)) continue;
    if (entry.is_symlink(ec) || !entry.is_directory(ec)) continue;
    // Held while removed, so that no run takes it meanwhile.
    if (const dos::HostFile lock = Lock(entry.path())) fs::remove_all(entry.path(), ec);
  }
}

}  // namespace zipnav::process
