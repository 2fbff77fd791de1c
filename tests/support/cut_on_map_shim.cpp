// Preloaded (LD_PRELOAD) into a tool to cut a file short at a defined point: right after the
// tool first maps the file named by ZIPNAV_CUT_ON_MAP, the file is truncated to
// ZIPNAV_CUT_TO bytes (0 when unset), as another process might do while the tool reads it.
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool done = false;

bool IsTheFile(int fd, const char* wanted) {
  char path[PATH_MAX], target[PATH_MAX];
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
  if (n <= 0 || realpath(wanted, target) == nullptr) return false;
  path[n] = '\0';
  return std::strcmp(path, target) == 0;
}

}  // namespace

extern "C" void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
  using Mmap = void* (*)(void*, size_t, int, int, int, off_t);
  static const Mmap next = reinterpret_cast<Mmap>(dlsym(RTLD_NEXT, "mmap"));
  void* map = next(addr, length, prot, flags, fd, offset);
  const char* wanted = std::getenv("ZIPNAV_CUT_ON_MAP");
  if (map != MAP_FAILED && fd >= 0 && !done && wanted != nullptr && IsTheFile(fd, wanted)) {
    done = true;
    const char* to = std::getenv("ZIPNAV_CUT_TO");
    if (truncate(wanted, to ? std::atoll(to) : 0) != 0) std::abort();
  }
  return map;
}
