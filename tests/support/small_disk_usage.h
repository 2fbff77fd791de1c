#pragma once
// What a small disk holds, counted as tmpfs counts it: whole 4 KiB pages of its regular
// files, each file once however many names it has. Shared by the small-disk shim and the
// tests that size the disk, so both count alike.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <set>

namespace zipnav::test {

constexpr uint64_t kDiskPage = 4096;

inline uint64_t DiskPages(uint64_t bytes) { return (bytes + kDiskPage - 1) / kDiskPage; }

inline uint64_t DiskPagesBelow(int dir_fd, std::set<ino_t>& seen) {
  DIR* dir = fdopendir(dir_fd);
  if (dir == nullptr) {
    close(dir_fd);
    return 0;
  }
  uint64_t pages = 0;
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    struct stat st {};
    if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && seen.insert(st.st_ino).second) pages += DiskPages(st.st_size);
    if (S_ISDIR(st.st_mode)) {
      const int sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) pages += DiskPagesBelow(sub, seen);
    }
  }
  closedir(dir);
  return pages;
}

inline uint64_t DiskUsage(const char* root) {
  const int fd = open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::set<ino_t> seen;
  return DiskPagesBelow(fd, seen) * kDiskPage;
}

}  // namespace zipnav::test
