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

Result<InstanceLock> Machine::LockDriveC() const {
  auto drive = config_.drives.find('C');
  if (drive == config_.drives.end()) return Failure{"there is no drive C:"};
  const fs::path file = drive->second / kLockName;
  HostFile lock(open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!lock) return HostFailure("cannot make the lock " + file.string());
  if (flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK)
      return Failure{"ZIPNAV is already running on drive C: (" + drive->second.string() + ")", errno};
    return HostFailure("cannot lock " + file.string());
  }
  return InstanceLock(std::move(lock));
}

}  // namespace zipnav::dos
