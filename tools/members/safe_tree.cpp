#include "tools/members/safe_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/members/member_name.h"

namespace zipnav::members {

namespace {

dos::Failure Why(std::string_view what, int err) {
  if (err == ELOOP || err == ENOTDIR) return {std::string(what) + ": a link or a file is in the way", err};
  if (err == EEXIST) return {std::string(what) + ": already exists", err};
  return {std::string(what) + ": " + dos::HostErrorText(err), err};
}

}  // namespace

Opened SafeTree::OpenRoot(const std::filesystem::path& root) {
  dos::HostFile fd(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return Why(root.string(), errno);
  return fd;
}

Opened SafeTree::Directory(std::span<const std::string> parts) {
  dos::HostFile dir(dup(root_.get()));
  for (const std::string& wanted : parts) {
    const std::string part = EntryAnswering(dir.get(), wanted);
    if (mkdirat(dir.get(), part.c_str(), 0777) != 0 && errno != EEXIST)
      return Why(part, errno);
    dos::HostFile next(openat(dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return Why(part, errno);
    dir = std::move(next);
  }
  return dir;
}

Opened SafeTree::NewFile(const std::vector<std::string>& parts, mode_t mode) {
  Opened dir = Directory(std::span(parts).first(parts.size() - 1));
  if (!dir) return dir;
  const std::string leaf = EntryAnswering(dir->get(), parts.back());
  dos::HostFile fd(openat(dir->get(), leaf.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777));
  if (!fd) return Why(leaf, errno);
  return fd;
}

void SafeTree::Remove(const std::vector<std::string>& parts) {
  Opened dir = Directory(std::span(parts).first(parts.size() - 1));
  if (dir) unlinkat(dir->get(), EntryAnswering(dir->get(), parts.back()).c_str(), 0);
}

}  // namespace zipnav::members
