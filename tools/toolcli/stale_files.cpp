#include "tools/toolcli/stale_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace zipnav::tools {

namespace fs = std::filesystem;

bool WriterGone(std::string_view pid_hex) {
  // Anything but 8 hex digits, then the end or a dot, is no work file of ours.
  if (pid_hex.size() < 8 || (pid_hex.size() > 8 && pid_hex[8] != '.') ||
      !std::all_of(pid_hex.begin(), pid_hex.begin() + 8,
                   [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return false;
  const unsigned long pid = std::strtoul(std::string(pid_hex.substr(0, 8)).c_str(), nullptr, 16);
  if (pid == 0 || pid > 0x7FFFFFFF) return true;
  if (static_cast<pid_t>(pid) == getpid()) return true;
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void RemoveStaleFiles(const fs::path& dir, std::string_view prefix) {
  DIR* listing = opendir(dir.empty() ? "." : dir.c_str());
  if (!listing) return;
  while (dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(prefix) || !WriterGone(name.substr(prefix.size()))) continue;
    struct stat st {};
    // Only files (or links, removed themselves): never a directory of that name.
    if (fstatat(dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
      unlinkat(dirfd(listing), entry->d_name, 0);
  }
  closedir(listing);
}

}  // namespace zipnav::tools
