// Preloaded (LD_PRELOAD) into a tool to cut a file short at a defined point: right after the
// tool first maps the file named by ZIPNAV_CUT_ON_MAP, the file is truncated to
// ZIPNAV_CUT_TO bytes (0 when unset), as another process might do while the tool reads it.
// mmap is called before anything is set up (a sanitizer's runtime maps its memory first):
// the map itself is the system call, and nothing here allocates.
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool done = false;

bool IsTheFile(int fd, const char* wanted) {
  char link[64], path[PATH_MAX], target[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0 || realpath(wanted, target) == nullptr) return false;
  path[n] = '\0';
  return std::strcmp(path, target) == 0;
}

}  // namespace

extern "C" void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
  void* map = reinterpret_cast<void*>(syscall(SYS_mmap, addr, length, prot, flags, fd, offset));
  if (map == MAP_FAILED || fd < 0 || done) return map;
  const char* wanted = std::getenv("ZIPNAV_CUT_ON_MAP");
  if (wanted != nullptr && IsTheFile(fd, wanted)) {
    done = true;
    const char* to = std::getenv("ZIPNAV_CUT_TO");
    if (truncate(wanted, to ? std::atoll(to) : 0) != 0) std::abort();
  }
  return map;
}
