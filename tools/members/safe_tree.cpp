#include "tools/members/safe_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>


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

Opened SafeTree::Folder(std::span<const std::string> parts, std::string& key) {
  if (last_dir_ && std::equal(parts.begin(), parts.end(), last_parts_.begin(), last_parts_.end())) {
    key = last_key_;
    dos::HostFile again(dup(last_dir_.get()));
    if (again) return again;
  }
  dos::HostFile dir(dup(root_.get()));
  if (!dir) return Why("the target", errno);
  key.clear();
  for (const std::string& wanted : parts) {
    const std::string part = names_.Answering(dir.get(), key, wanted);
    if (!names_.Holds(key, part)) {
      if (mkdirat(dir.get(), part.c_str(), 0777) == 0) names_.Added(key, part);
      else if (errno != EEXIST) return Why(part, errno);
    }
    dos::HostFile next(openat(dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return Why(part, errno);
    dir = std::move(next);
    key += "/" + part;
  }
  last_parts_.assign(parts.begin(), parts.end());
  last_key_ = key;
  last_dir_ = dos::HostFile(dup(dir.get()));
  return dir;
}

Opened SafeTree::Directory(std::span<const std::string> parts) {
  std::string key;
  return Folder(parts, key);
}

Opened SafeTree::NewFile(const std::vector<std::string>& parts, mode_t mode) {
  std::string key;
  Opened dir = Folder(std::span(parts).first(parts.size() - 1), key);
  if (!dir) return dir;
  const std::string leaf = names_.Answering(dir->get(), key, parts.back());
  dos::HostFile fd(openat(dir->get(), leaf.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777));
  if (!fd) return Why(leaf, errno);
  names_.Added(key, leaf);
  return fd;
}

void SafeTree::Remove(const std::vector<std::string>& parts) {
  std::string key;
  Opened dir = Folder(std::span(parts).first(parts.size() - 1), key);
  if (!dir) return;
  const std::string leaf = names_.Answering(dir->get(), key, parts.back());
  if (unlinkat(dir->get(), leaf.c_str(), 0) == 0) names_.Removed(key, leaf);
}

}  // namespace zipnav::members
