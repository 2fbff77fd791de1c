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
  auto running = [&] {
    return Failure{"ZIPNAV is already running on drive C: (" + drive->second.string() + ")", EWOULDBLOCK};
  };
  // The lock is on drive C's directory itself, so no file of it shows in a listing or is
  // left behind.
  HostFile directory(open(drive->second.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory) return HostFailure("cannot open drive C: " + drive->second.string());
  if (flock(directory.get(), LOCK_EX | LOCK_NB) == 0) return InstanceLock(std::move(directory));
  if (errno == EWOULDBLOCK) return running();
  // NFS takes an exclusive flock only on a file open for writing: there the lock is a file.
  if (errno != EBADF) return HostFailure("cannot lock drive C: " + drive->second.string());
  const fs::path file = drive->second / kLockName;
  HostFile lock(open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!lock) return HostFailure("cannot make the lock " + file.string());
  if (flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return running();
    return HostFailure("cannot lock " + file.string());
  }
  return InstanceLock(std::move(lock));
}

}  // namespace zipnav::dos
