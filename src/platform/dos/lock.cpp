#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/dos.h"

namespace zipnav::dos {

namespace {
constexpr const char* kLockName = "ZIPNAV.LCK";
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) close(fd_);
}

std::optional<InstanceLock> Machine::LockDriveC(std::string* error) const {
  auto set_error = [&](std::string text) {
    if (error) *error = std::move(text);
    return std::nullopt;
  };
  auto drive = config_.drives.find('C');
  if (drive == config_.drives.end()) return set_error("there is no drive C:");
  const fs::path file = drive->second / kLockName;
  int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return set_error("cannot make the lock " + file.string() + ": " + std::strerror(errno));
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int cause = errno;
    close(fd);
    if (cause == EWOULDBLOCK)
      return set_error("ZIPNAV is already running on drive C: (" + drive->second.string() + ")");
    return set_error("cannot lock " + file.string() + ": " + std::strerror(cause));
  }
  return InstanceLock(fd);
}

}  // namespace zipnav::dos
