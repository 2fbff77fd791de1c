// The small disk, preloaded (LD_PRELOAD) into the tools a full-disk test runs, so the
// full-disk paths are tested without root or a file system of their own. The directory
// named by ZIPNAV_SMALL_DISK acts as a file system whose size in bytes is in the file beside
// it, <directory>.size (read at every call, so a test can fill the disk between runs):
// - a write that needs more pages than are left writes what fits, then fails with ENOSPC;
// - statvfs and fstatvfs report the pages left;
// - a rename or a link across its edge fails with EXDEV.
// It sees the calls the tools make themselves or through libzip and libstdc++ (write,
// pwrite, fwrite, sendfile); glibc's stdio writes its buffers out unseen, so fwrite counts bytes as
// they are handed over.
#include <dlfcn.h>
#include <sys/sendfile.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/support/small_disk_usage.h"

namespace {

using zipnav::test::DiskPages;
using zipnav::test::DiskUsage;
using zipnav::test::kDiskPage;

// Canonical; empty without a disk. Plain storage: a tool may write while it is destroyed.
char root_path[PATH_MAX];
std::string_view root;

__attribute__((constructor)) void FindTheDisk() {
  const char* dir = std::getenv("ZIPNAV_SMALL_DISK");
  if (dir != nullptr && realpath(dir, root_path) != nullptr) root = root_path;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool OnDisk(const std::string& canonical) {
  return !root.empty() && canonical.compare(0, root.size(), root) == 0 &&
         (canonical.size() == root.size() || canonical[root.size()] == '/');
}

std::string PathOf(int fd) {
  char path[PATH_MAX];
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

bool FdOnDisk(int fd) { return !root.empty() && OnDisk(PathOf(fd)); }

// A name that may not exist yet, relative to dir_fd: on the disk when its directory is.
bool NameOnDisk(int dir_fd, const char* name) {
  if (root.empty()) return false;
  std::string path = name;
  if (path.empty() || path[0] != '/') {
    char cwd[PATH_MAX];
    const std::string base = dir_fd == AT_FDCWD ? (getcwd(cwd, sizeof cwd) ? cwd : "") : PathOf(dir_fd);
    path = base + "/" + path;
  }
  const size_t slash = path.find_last_of('/');
  char canonical[PATH_MAX];
  const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  return realpath(dir.c_str(), canonical) != nullptr && OnDisk(canonical);
}

uint64_t Size() {
  FILE* file = std::fopen((std::string(root) + ".size").c_str(), "r");
  unsigned long long size = 0;
  const bool read = file != nullptr && std::fscanf(file, "%llu", &size) == 1;
  if (file != nullptr) std::fclose(file);
  return read ? size : UINT64_MAX;
}

uint64_t FreePages() {
  const uint64_t size = Size(), used = DiskUsage(root_path);
  return size > used ? (size - used) / kDiskPage : 0;
}

// How many of the n bytes written at offset into the file fd fit on the disk.
size_t Fitting(int fd, off_t offset, size_t n) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return n;
  if (fcntl(fd, F_GETFL) & O_APPEND) offset = st.st_size;
  const uint64_t end = (DiskPages(st.st_size) + FreePages()) * kDiskPage;  // the file may reach
  const uint64_t from = static_cast<uint64_t>(offset);
  if (from + n <= end) return n;
  return from >= end ? 0 : static_cast<size_t>(end - from);
}

void ReportTheDisk(struct statvfs* info) {
  const uint64_t size = Size();
  if (size == UINT64_MAX) return;
  info->f_bsize = info->f_frsize = kDiskPage;
  info->f_blocks = size / kDiskPage;
  info->f_bfree = info->f_bavail = FreePages();
}

int CrossesTheEdge(int old_dir, const char* old_name, int new_dir, const char* new_name) {
  if (NameOnDisk(old_dir, old_name) == NameOnDisk(new_dir, new_name)) return 0;
  errno = EXDEV;
  return -1;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t n) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (n == 0 || !FdOnDisk(fd)) return real(fd, data, n);
  const size_t fit = Fitting(fd, lseek(fd, 0, SEEK_CUR), n);
  if (fit == 0) {
    errno = ENOSPC;
    return -1;
  }
  return real(fd, data, fit);
}

ssize_t pwrite(int fd, const void* data, size_t n, off_t offset) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (n == 0 || !FdOnDisk(fd)) return real(fd, data, n, offset);
  const size_t fit = Fitting(fd, offset, n);
  if (fit == 0) {
    errno = ENOSPC;
    return -1;
  }
  return real(fd, data, fit, offset);
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
  static const auto real = Next<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
  const int fd = fileno(stream);
  if (size == 0 || count == 0 || fd < 0 || !FdOnDisk(fd)) return real(data, size, count, stream);
  std::fflush(stream);  // what it holds was counted when it was handed over
  const size_t fit = Fitting(fd, ftello(stream), size * count) / size;
  const size_t written = fit > 0 ? real(data, size, fit, stream) : 0;
  if (written < count) errno = ENOSPC;
  return written;
}

ssize_t sendfile(int out_fd, int in_fd, off_t* offset, size_t count) {
  static const auto real = Next<ssize_t (*)(int, int, off_t*, size_t)>("sendfile");
  if (count == 0 || !FdOnDisk(out_fd)) return real(out_fd, in_fd, offset, count);
  const size_t fit = Fitting(out_fd, lseek(out_fd, 0, SEEK_CUR), count);
  if (fit == 0) {
    errno = ENOSPC;
    return -1;
  }
  return real(out_fd, in_fd, offset, fit);
}

int statvfs(const char* path, struct statvfs* info) {
  static const auto real = Next<int (*)(const char*, struct statvfs*)>("statvfs");
  const int result = real(path, info);
  char canonical[PATH_MAX];
  if (result == 0 && !root.empty() && realpath(path, canonical) != nullptr && OnDisk(canonical))
    ReportTheDisk(info);
  return result;
}

int fstatvfs(int fd, struct statvfs* info) {
  static const auto real = Next<int (*)(int, struct statvfs*)>("fstatvfs");
  const int result = real(fd, info);
  if (result == 0 && FdOnDisk(fd)) ReportTheDisk(info);
  return result;
}

int rename(const char* old_name, const char* new_name) {
  static const auto real = Next<int (*)(const char*, const char*)>("rename");
  if (CrossesTheEdge(AT_FDCWD, old_name, AT_FDCWD, new_name) != 0) return -1;
  return real(old_name, new_name);
}

int renameat(int old_dir, const char* old_name, int new_dir, const char* new_name) {
  static const auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
  if (CrossesTheEdge(old_dir, old_name, new_dir, new_name) != 0) return -1;
  return real(old_dir, old_name, new_dir, new_name);
}

int link(const char* old_name, const char* new_name) {
  static const auto real = Next<int (*)(const char*, const char*)>("link");
  if (CrossesTheEdge(AT_FDCWD, old_name, AT_FDCWD, new_name) != 0) return -1;
  return real(old_name, new_name);
}

}  // extern "C"
