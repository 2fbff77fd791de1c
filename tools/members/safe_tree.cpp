#include "tools/members/safe_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/members/member_name.h"

namespace zipnav::members {

Fd::~Fd() {
  if (fd_ >= 0) close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

namespace {

std::string Why(std::string_view what, int err) {
  if (err == ELOOP || err == ENOTDIR) return std::string(what) + ": a link or a file is in the way";
  if (err == EEXIST) return std::string(what) + ": already exists";
  return std::string(what) + ": " + std::strerror(err);
}

}  // namespace

Opened SafeTree::OpenRoot(const std::filesystem::path& root) {
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {Fd(), Why(root.string(), errno)};
  return {Fd(fd), ""};
}

Opened SafeTree::Directory(std::span<const std::string> parts) {
  Fd dir(dup(root_.get()));
  for (const std::string& wanted : parts) {
    const std::string part = EntryAnswering(dir.get(), wanted);
    if (mkdirat(dir.get(), part.c_str(), 0777) != 0 && errno != EEXIST)
      return {Fd(), Why(part, errno)};
    int next = openat(dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return {Fd(), Why(part, errno)};
    dir = Fd(next);
  }
  return {std::move(dir), ""};
}

Opened SafeTree::NewFile(const std::vector<std::string>& parts, mode_t mode) {
  Opened dir = Directory(std::span(parts).first(parts.size() - 1));
  if (!dir.fd) return dir;
  const std::string leaf = EntryAnswering(dir.fd.get(), parts.back());
  int fd = openat(dir.fd.get(), leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  mode & 0777);
  if (fd < 0) return {Fd(), Why(leaf, errno)};
  return {Fd(fd), ""};
}

void SafeTree::Remove(const std::vector<std::string>& parts) {
  Opened dir = Directory(std::span(parts).first(parts.size() - 1));
  if (dir.fd) unlinkat(dir.fd.get(), EntryAnswering(dir.fd.get(), parts.back()).c_str(), 0);
}

}  // namespace zipnav::members
