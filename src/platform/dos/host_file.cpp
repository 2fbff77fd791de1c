#include "platform/dos/host_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace zipnav::dos {

namespace fs = std::filesystem;

HostFile::~HostFile() {
  if (fd_ >= 0) ::close(fd_);
}

HostFile::HostFile(HostFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

HostFile& HostFile::operator=(HostFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool HostFile::Close() {
  // Closed even when close fails: retrying a failed close may close another's descriptor.
  return ::close(std::exchange(fd_, -1)) == 0;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, next, size);
    if (n > 0) {
      next += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd out{fd, POLLOUT, 0};
      if (poll(&out, 1, -1) < 0 && errno != EINTR) return false;
    } else {
      if (n == 0) errno = EIO;
      return false;
    }
  }
  return true;
}

namespace {

// Calls transfer(done) until size bytes have moved; transfer gives what one call moved.
template <typename Transfer>
bool TransferAll(size_t size, Transfer transfer) {
  for (size_t done = 0; done < size;) {
    const ssize_t n = transfer(done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool ReadAllAt(int fd, void* data, size_t size, uint64_t at) {
  char* bytes = static_cast<char*>(data);
  return TransferAll(size, [&](size_t done) {
    return ::pread(fd, bytes + done, size - done, static_cast<off_t>(at + done));
  });
}

bool WriteAllAt(int fd, const void* data, size_t size, uint64_t at) {
  const char* bytes = static_cast<const char*>(data);
  return TransferAll(size, [&](size_t done) {
    return ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(at + done));
  });
}

bool CopyAll(int from, int to) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got == 0;
    if (!WriteAll(to, buffer.data(), static_cast<size_t>(got))) return false;
  }
}

bool CopyToNewFile(int from, const std::filesystem::path& to, mode_t mode) {
  HostFile out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!out) return false;
  const bool copied = CopyAll(from, out.get());
  if (out.Close() && copied) return true;
  const int error = errno;
  ::unlink(to.c_str());
  errno = error;
  return false;
}

HostFile OpenPlainFile(const std::filesystem::path& path, int flags, mode_t mode) {
  // O_NONBLOCK: a FIFO without a reader is refused at once instead of waiting for one.
  HostFile file(::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode));
  struct stat st {};
  if (!file || ::fstat(file.get(), &st) != 0) return HostFile();
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1) {
    file = HostFile();
    errno = S_ISREG(st.st_mode) ? EMLINK : EINVAL;
    return file;
  }
  if (!(flags & O_NONBLOCK)) ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
  return file;
}

namespace {

// Removes the entry name of the directory parent; a directory is opened below parent without
// following a link, emptied the same way and then removed.
bool RemoveBelow(int parent, const char* name) {
  if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT) return true;
  if (errno != EISDIR && errno != EPERM) return false;
  HostFile dir(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir) return false;
  std::vector<std::string> names;
  {
    DIR* listing = ::fdopendir(::dup(dir.get()));
    if (!listing) return false;
    while (const dirent* entry = ::readdir(listing))
      if (std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..")
        names.emplace_back(entry->d_name);
    ::closedir(listing);
  }
  bool emptied = true;
  for (const std::string& entry : names) emptied = RemoveBelow(dir.get(), entry.c_str()) && emptied;
  if (!emptied) return false;
  return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

}  // namespace

bool RemoveEntry(const std::filesystem::path& path) {
  const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
  HostFile dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir && RemoveBelow(dir.get(), path.filename().c_str());
}

namespace {

// The process umask without changing it, which umask(2) cannot do safely beside threads.
mode_t CurrentUmask() {
  mode_t mask = 022;
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned value = 0;
    while (std::fgets(line, sizeof line, status))
      if (std::sscanf(line, "Umask: %o", &value) == 1) mask = static_cast<mode_t>(value & 0777);
    std::fclose(status);
  }
  return mask;
}

}  // namespace

Result<void> ReplaceFile(const fs::path& target, const FillFile& fill) {
  struct stat st {};
  const bool plain_file = ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  const mode_t mode = plain_file ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
  const fs::path dir = target.parent_path();
  std::string temp = (dir / ".zipnav-XXXXXX").string();
  // mkstemp's own, and closed on exec: a tool started meanwhile must not hold it open.
  HostFile fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd) return HostFailure("cannot create a file beside " + target.string());
  const bool written = ::fchmod(fd.get(), mode) == 0 && fill(fd.get()) && ::fsync(fd.get()) == 0;
  const int write_error = errno;
  const bool closed = fd.Close();
  if (!written || !closed || ::rename(temp.c_str(), target.c_str()) != 0) {
    if (!written) errno = write_error;
    Failure failure = HostFailure("cannot write " + target.string());
    ::unlink(temp.c_str());
    return failure;
  }
  SyncDirectory(dir);
  return {};
}

Result<void> ReplaceFile(const fs::path& target, std::string_view contents) {
  return ReplaceFile(target, [contents](int fd) { return WriteAll(fd, contents); });
}

void SyncDirectory(const fs::path& dir) {
  HostFile fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) (void)::fsync(fd.get());
}

}  // namespace zipnav::dos
