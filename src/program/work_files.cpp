#include "program/work_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "program/command_lines.h"
#include "program/runner.h"
#include "platform/dos/host_file.h"

namespace zipnav {

namespace {

// Each pass removes one host entry; a directory holds few names that fold to one.
constexpr int kMostSpellings = 64;

// pkzip writes beside the archive it updates under "." + its name + ".pk" + its process id in
// 8 hex digits (and libzip's own suffix after a dot): true when that writer no longer runs.
bool PkzipWorkFileLeft(std::string_view name, std::string_view prefix) {
  if (name.size() < prefix.size() + 8 || strncasecmp(name.data(), prefix.data(), prefix.size()))
    return false;
  const std::string_view id = name.substr(prefix.size());
  if ((id.size() > 8 && id[8] != '.') ||
      !std::all_of(id.begin(), id.begin() + 8,
                   [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return false;
  const unsigned long pid = std::strtoul(std::string(id.substr(0, 8)).c_str(), nullptr, 16);
  if (pid == 0 || pid > 0x7FFFFFFF) return true;
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// What a pkzip killed while it rebuilt the packing copy left beside it.
void RemovePackingWorkFiles(dos::Machine& dos) {
  const std::optional<std::filesystem::path> copy = dos.ResolveForCreate(kPackingCopy);
  if (!copy) return;
  const std::string prefix = "." + copy->filename().string() + ".pk";
  DIR* listing = opendir(copy->parent_path().c_str());
  if (!listing) return;
  while (dirent* entry = readdir(listing)) {
    struct stat st {};
    if (PkzipWorkFileLeft(entry->d_name, prefix) &&
        fstatat(dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
      unlinkat(dirfd(listing), entry->d_name, 0);
  }
  closedir(listing);
}

}  // namespace

bool EraseEveryCase(dos::Machine& dos, std::string_view path) {
  for (int i = 0; i < kMostSpellings && FileExists(dos, path); ++i)
    if (dos.Erase(path) != dos::Status::kOk) return false;
  return !FileExists(dos, path);
}

void RemoveLeftovers(dos::Machine& dos) {
  RemovePackingWorkFiles(dos);
  EraseEveryCase(dos, kPackingCopy);
  EraseEveryCase(dos, kWorkFile);
}

bool MakePackingCopy(dos::Machine& dos, std::string_view archive) {
  if (!EraseEveryCase(dos, kPackingCopy)) return false;
  const std::optional<std::filesystem::path> source = dos.Resolve(archive);
  const std::optional<std::filesystem::path> target = dos.ResolveForCreate(kPackingCopy);
  if (!source || !target) return false;
  const dos::HostFile in(open(source->c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!in || fstat(in.get(), &st) != 0) return false;
  return dos::CopyToNewFile(in.get(), *target, st.st_mode & 0777);
}

}  // namespace zipnav
