#include "ziplib/atomic_update.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace zipnav::ziplib {

namespace fs = std::filesystem;

namespace {

constexpr size_t kEndRecordSize = 22;
constexpr size_t kMaxComment = 0xFFFF;

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// A hidden name beside target that nobody else uses.
fs::path WorkPathFor(const fs::path& target) {
  std::random_device random;
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%08x", random());
  return target.parent_path() / ("." + target.filename().string() + ".pk" + suffix);
}

bool SameFile(const fs::path& a, const fs::path& b) {
  struct stat sa {}, sb {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void Put16(uint8_t* p, size_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

bool SyncPath(const fs::path& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

std::string PatchComment(const fs::path& path, const std::string& comment) {
  if (comment.size() > kMaxComment) return "comment longer than 65535 bytes";
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return SystemError("cannot open " + path.string());
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  off_t size = lseek(fd, 0, SEEK_END);
  if (size < static_cast<off_t>(kEndRecordSize)) return "no end record";
  size_t tail_size = static_cast<size_t>(std::min<off_t>(size, kEndRecordSize + kMaxComment));
  std::vector<uint8_t> tail(tail_size);
  off_t tail_start = size - static_cast<off_t>(tail_size);
  if (pread(fd, tail.data(), tail_size, tail_start) != static_cast<ssize_t>(tail_size))
    return SystemError("cannot read " + path.string());
  // The end record libzip just wrote: its comment runs exactly to the end of the file.
  for (size_t i = tail_size - kEndRecordSize + 1; i-- > 0;) {
    const uint8_t* p = tail.data() + i;
    if (std::memcmp(p, "PK\x05\x06", 4) != 0) continue;
    size_t length = p[20] | (p[21] << 8);
    if (i + kEndRecordSize + length != tail_size) continue;
    uint8_t record[kEndRecordSize];
    std::memcpy(record, p, kEndRecordSize);
    Put16(record + 20, comment.size());
    off_t at = tail_start + static_cast<off_t>(i);
    if (lseek(fd, at, SEEK_SET) != at || !WriteAll(fd, record, sizeof record) ||
        !WriteAll(fd, comment.data(), comment.size()) ||
        ftruncate(fd, at + static_cast<off_t>(kEndRecordSize + comment.size())) != 0)
      return SystemError("cannot write " + path.string());
    return {};
  }
  return "no end record";
}

std::string WriteEmptyArchive(const fs::path& path, const std::string& comment) {
  if (comment.size() > kMaxComment) return "comment longer than 65535 bytes";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return SystemError("cannot create " + path.string());
  uint8_t record[kEndRecordSize] = {'P', 'K', 5, 6};
  Put16(record + 20, comment.size());
  bool ok = WriteAll(fd, record, sizeof record) && WriteAll(fd, comment.data(), comment.size());
  close(fd);
  return ok ? std::string() : SystemError("cannot write " + path.string());
}

AtomicUpdate::AtomicUpdate(const fs::path& target, bool start_empty) : target_(target) {
  std::error_code ec;
  work_ = WorkPathFor(target);
  if (!start_empty && fs::exists(target, ec)) {
    // A hard link costs nothing; libzip's own rename then replaces the link, not the original.
    if (link(target.c_str(), work_.c_str()) != 0 &&
        !fs::copy_file(target, work_, fs::copy_options::none, ec)) {
      error_ = "cannot make a work copy of " + target.string() + ": " + ec.message();
      return;
    }
    archive_ = Archive::Open(work_, 0);
  } else {
    archive_ = Archive::Open(work_, ZIP_CREATE | ZIP_EXCL);
  }
  if (!archive_.ok()) error_ = archive_.error();
}

AtomicUpdate::~AtomicUpdate() {
  if (committed_) return;
  std::error_code ec;
  fs::remove(work_, ec);
}

std::string AtomicUpdate::Commit(const std::string& comment) {
  if (!ok()) return error_;
  if (comment.size() > kMaxComment) return "comment longer than 65535 bytes";
  zip_t* zip = archive_.zip();
  bool empty = zip_get_num_entries(zip, 0) == 0;
  if (zip_close(zip) != 0) {
    std::string why = zip_strerror(zip);
    zip_discard(zip);
    archive_.release();
    return why;
  }
  archive_.release();
  std::error_code ec;
  std::string failure;
  if (empty) {
    failure = WriteEmptyArchive(work_, comment);
  } else {
    // libzip leaves an unchanged archive alone; the work file must never be the original.
    if (SameFile(work_, target_)) {
      fs::remove(work_, ec);
      if (!fs::copy_file(target_, work_, ec)) failure = "cannot copy: " + ec.message();
    }
    if (failure.empty()) failure = PatchComment(work_, comment);
  }
  if (failure.empty() && !SyncPath(work_)) failure = SystemError("cannot sync");
  if (failure.empty() && rename(work_.c_str(), target_.c_str()) != 0)
    failure = SystemError("cannot rename over " + target_.string());
  if (!failure.empty()) return failure;
  committed_ = true;
  SyncPath(target_.parent_path().empty() ? fs::path(".") : target_.parent_path());
  return {};
}

}  // namespace zipnav::ziplib
