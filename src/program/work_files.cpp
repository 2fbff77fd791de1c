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
#include <vector>

#include "program/command_lines.h"
#include "program/runner.h"
#include "platform/dos/host_file.h"
#include "platform/dos/work_names.h"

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

// The mark of a run on drive C, a hidden file of its root: made at the start, removed when
// the run ends by itself. Found at a start, it tells that the last run ended early, and its
// time when that run began.
constexpr const char* kRunMark = ".zipnav-run";

std::filesystem::path DriveCRoot(const dos::Machine& dos) { return dos.config().drives.at('C'); }

// Changed (made, written, renamed there) at or after the mark's time.
bool ChangedSince(const struct stat& entry, const struct stat& mark) {
  return entry.st_ctim.tv_sec > mark.st_mtim.tv_sec ||
         (entry.st_ctim.tv_sec == mark.st_mtim.tv_sec && entry.st_ctim.tv_nsec >= mark.st_mtim.tv_nsec);
}

}  // namespace

bool EraseEveryCase(dos::Machine& dos, std::string_view path) {
  for (int i = 0; i < kMostSpellings; ++i) {
    const std::optional<std::filesystem::path> host = dos.ResolveForCreate(path);
    struct stat st {};
    if (!host || lstat(host->c_str(), &st) != 0) return true;
    // A read-only file stays, as DOS keeps it; the caller says that it cannot go on.
    if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) return false;
    if (!dos::RemoveEntry(*host)) return false;
  }
  return false;
}

void RemoveLeftovers(dos::Machine& dos) {
  RemovePackingWorkFiles(dos);
  const std::filesystem::path root = DriveCRoot(dos);
  const std::filesystem::path mark_path = root / kRunMark;
  struct stat mark {};
  const bool ended_early = lstat(mark_path.c_str(), &mark) == 0 && S_ISREG(mark.st_mode);
  std::vector<std::string> left;
  if (DIR* listing = opendir(root.c_str())) {
    while (const dirent* entry = readdir(listing)) {
      struct stat st {};
      if (!dos::IsWorkFile(dos, std::string("C:\\") + entry->d_name) ||
          fstatat(dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        continue;
      // A link, FIFO or device at a work name holds nothing of anyone's; a file or directory
      // is the program's only when the run that ended early could have made it.
      const bool holds_data = S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
      if (!holds_data || (ended_early && ChangedSince(st, mark))) left.emplace_back(entry->d_name);
    }
    closedir(listing);
  }
  for (const std::string& name : left) (void)dos::RemoveEntry(root / name);
  unlink(mark_path.c_str());
  dos::OpenPlainFile(mark_path, O_WRONLY | O_CREAT | O_EXCL, 0644);
}

void EndRun(const dos::Machine& dos) { unlink((DriveCRoot(dos) / kRunMark).c_str()); }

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
