#include "ziplib/atomic_update.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "tools/toolcli/stale_files.h"
#include "ziplib/zip_format.h"
#include "platform/dos/host_file.h"

namespace zipnav::ziplib {

namespace fs = std::filesystem;

namespace {

using namespace zip;
using dos::Failure;
using dos::HostFailure;

// Work files are WorkPrefixFor and the writer's process id in 8 hex digits (libzip adds its
// own ".XXXXXX" to it), so the next run on the same archive knows whose they are.
fs::path WorkPathFor(const fs::path& target) {
  char pid[16];
  std::snprintf(pid, sizeof pid, "%08x", static_cast<unsigned>(getpid()));
  return target.parent_path() / (WorkPrefixFor(target) + pid);
}

bool SameFile(const fs::path& a, const fs::path& b) {
  struct stat sa {}, sb {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

std::string WorkPrefixFor(const fs::path& target) { return "." + target.filename().string() + ".pk"; }

void RemoveStaleWorkFiles(const fs::path& target) {
  tools::RemoveStaleFiles(target.parent_path(), WorkPrefixFor(target));
}

bool SyncPath(const fs::path& path) {
  const dos::HostFile file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return file && fsync(file.get()) == 0;
}

namespace {

// The end record libzip just wrote, whose comment runs exactly to the end of the file, and
// where it starts; nullopt when there is none.
std::optional<std::pair<off_t, std::array<uint8_t, kEndSize>>> LastEndRecord(int fd) {
  off_t size = lseek(fd, 0, SEEK_END);
  if (size < static_cast<off_t>(kEndSize)) return std::nullopt;
  size_t tail_size = static_cast<size_t>(std::min<off_t>(size, kEndSize + kMaxComment));
  std::vector<uint8_t> tail(tail_size);
  off_t tail_start = size - static_cast<off_t>(tail_size);
  if (!dos::ReadAllAt(fd, tail.data(), tail_size, static_cast<uint64_t>(tail_start)))
    return std::nullopt;
  const std::optional<size_t> found = EndRecordEndingTail(tail);
  if (!found) return std::nullopt;
  std::array<uint8_t, kEndSize> record;
  std::memcpy(record.data(), tail.data() + *found, kEndSize);
  return std::pair{tail_start + static_cast<off_t>(*found), record};
}

// Sets general purpose bits 1 and 2 to "maximum" in a header's flags at offset at.
bool MarkMaximum(int fd, uint64_t at) {
  uint8_t flags[2];
  if (!dos::ReadAllAt(fd, flags, 2, at)) return false;
  flags[0] = static_cast<uint8_t>((flags[0] & ~kLevelFlags) | kMaximumFlag);
  return dos::WriteAllAt(fd, flags, 2, at);
}

}  // namespace

dos::Result<void> PatchComment(const fs::path& path, const std::string& comment) {
  if (comment.size() > kMaxComment) return Failure{"comment longer than 65535 bytes"};
  const dos::HostFile file(open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (!file) return HostFailure("cannot open " + path.string());
  const int fd = file.get();
  auto end = LastEndRecord(fd);
  if (!end) return Failure{"no end record"};
  auto& [at, record] = *end;
  Put16(record.data() + end::kCommentLength, comment.size());
  if (lseek(fd, at, SEEK_SET) != at || !dos::WriteAll(fd, record.data(), record.size()) ||
      !dos::WriteAll(fd, comment.data(), comment.size()) ||
      ftruncate(fd, at + static_cast<off_t>(kEndSize + comment.size())) != 0)
    return HostFailure("cannot write " + path.string());
  return {};
}

dos::Result<void> PatchMaximumFlags(const fs::path& path, const std::set<std::string>& names) {
  if (names.empty()) return {};
  const dos::HostFile file(open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (!file) return HostFailure("cannot open " + path.string());
  const int fd = file.get();
  auto end = LastEndRecord(fd);
  if (!end) return Failure{"no end record"};
  const uint8_t* record = end->second.data();
  const uint32_t directory_size = Get32(record + end::kDirectorySize),
                 directory_at = Get32(record + end::kDirectoryOffset);
  // A ZIP64 directory is left with the flags libzip gave it: they only describe the data.
  if (directory_at == kSaturated32 || directory_size == kSaturated32) return {};
  std::vector<uint8_t> directory(directory_size);
  if (!dos::ReadAllAt(fd, directory.data(), directory.size(), directory_at))
    return HostFailure("cannot read " + path.string());
  for (size_t i = 0; i + kCentralSize <= directory.size();) {
    const uint8_t* entry = directory.data() + i;
    if (Get32(entry) != kCentralSignature) return Failure{"central directory damaged"};
    const size_t name_size = Get16(entry + central::kNameLength);
    const size_t entry_size = kCentralSize + name_size + Get16(entry + central::kExtraLength) +
                              Get16(entry + central::kCommentLength);
    if (i + entry_size > directory.size()) return Failure{"central directory damaged"};
    const std::string name(reinterpret_cast<const char*>(entry + kCentralSize), name_size);
    const uint32_t local_at = Get32(entry + central::kOffset);
    if (Get16(entry + central::kMethod) == ZIP_CM_DEFLATE && names.count(name) &&
        local_at != kSaturated32 &&
        (!MarkMaximum(fd, directory_at + i + central::kFlags) ||
         !MarkMaximum(fd, local_at + local::kFlags)))
      return HostFailure("cannot write " + path.string());
    i += entry_size;
  }
  return {};
}

dos::Result<void> WriteEmptyArchive(const fs::path& path, const std::string& comment) {
  if (comment.size() > kMaxComment) return Failure{"comment longer than 65535 bytes"};
  // Made afresh: never written through a link or into a file someone else holds open.
  if (unlink(path.c_str()) != 0 && errno != ENOENT)
    return HostFailure("cannot replace " + path.string());
  dos::HostFile file(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file) return HostFailure("cannot create " + path.string());
  uint8_t record[kEndSize] = {};
  Put32(record, kEndSignature);
  Put16(record + end::kCommentLength, comment.size());
  const bool ok = dos::WriteAll(file.get(), record, sizeof record) &&
                  dos::WriteAll(file.get(), comment) && file.Close();
  if (!ok) return HostFailure("cannot write " + path.string());
  return {};
}

AtomicUpdate::AtomicUpdate(const fs::path& target, const std::vector<std::string>& small_names)
    : target_(target) {
  RemoveStaleWorkFiles(target);
  work_ = WorkPathFor(target);
  in_place_ = InPlaceUpdate::Plan(target, small_names);
  if (in_place_ && in_place_->WriteExcerpt(work_)) {
    if (dos::Result<Archive> opened = Archive::Open(work_, 0)) {
      archive_ = std::move(*opened);
      return;
    }
  }
  in_place_.reset();
  std::error_code ec;
  fs::remove(work_, ec);
  Open(false);
}

AtomicUpdate::AtomicUpdate(const fs::path& target, bool start_empty) : target_(target) {
  RemoveStaleWorkFiles(target);
  work_ = WorkPathFor(target);
  Open(start_empty);
}

void AtomicUpdate::Open(bool start_empty) {
  const fs::path& target = target_;
  std::error_code ec;
  const bool existing = !start_empty && fs::exists(target, ec);
  if (existing) {
    // A hard link costs nothing; libzip's own rename then replaces the link, not the original.
    if (link(target.c_str(), work_.c_str()) != 0 &&
        !fs::copy_file(target, work_, fs::copy_options::none, ec)) {
      failure_ = Failure{"cannot make a work copy of " + target.string() + ": " + dos::HostErrorText(ec.value()),
                         ec.value()};
      return;
    }
  }
  dos::Result<Archive> opened = Archive::Open(work_, existing ? 0 : ZIP_CREATE | ZIP_EXCL);
  if (opened)
    archive_ = std::move(*opened);
  else
    failure_ = opened.failure();
}

AtomicUpdate::~AtomicUpdate() {
  if (committed_) return;
  std::error_code ec;
  fs::remove(work_, ec);
}

dos::Result<void> AtomicUpdate::Commit(const std::string& comment) {
  if (failure_) return *failure_;
  if (comment.size() > kMaxComment) return Failure{"comment longer than 65535 bytes"};
  zip_t* zip = archive_.zip();
  bool empty = zip_get_num_entries(zip, 0) == 0;
  if (zip_close(zip) != 0) {
    // A full disk in its own words; libzip's text would give the host's.
    const zip_error_t* error = zip_get_error(zip);
    const int system = zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0;
    Failure why{dos::IsNoSpace(system) ? dos::HostErrorText(system) : std::string(zip_strerror(zip)),
                system};
    zip_discard(zip);
    archive_.release();
    return why;
  }
  archive_.release();
  std::error_code ec;
  if (in_place_) {
    dos::Result<void> written = PatchMaximumFlags(work_, maximum_names_);
    if (written) written = in_place_->Apply(work_, comment, watch_steps_);
    fs::remove(work_, ec);
    if (!written) return written;
    committed_ = true;
    return {};
  }
  dos::Result<void> written;
  if (empty) {
    written = WriteEmptyArchive(work_, comment);
  } else {
    // libzip leaves an unchanged archive alone; the work file must never be the original.
    if (SameFile(work_, target_)) {
      fs::remove(work_, ec);
      if (!fs::copy_file(target_, work_, ec))
        written = Failure{"cannot copy: " + dos::HostErrorText(ec.value()), ec.value()};
    }
    if (written) written = PatchMaximumFlags(work_, maximum_names_);
    if (written) written = PatchComment(work_, comment);
  }
  if (written && !SyncPath(work_)) written = HostFailure("cannot sync");
  if (written && rename(work_.c_str(), target_.c_str()) != 0)
    written = HostFailure("cannot rename over " + target_.string());
  if (!written) return written;
  committed_ = true;
  dos::SyncDirectory(target_.parent_path());
  return {};
}

}  // namespace zipnav::ziplib
