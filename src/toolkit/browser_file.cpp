#include "toolkit/browser_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <map>
#include <thread>

namespace zipnav {

namespace {

// One inotify instance for the program's life: closing one waits for the kernel to retire
// its watches (often more than 10 ms), which came between F3's look for a first page and
// its viewer. The kernel gives two watches of one file the same number, so they are counted.
class FileChanges {
 public:
  static FileChanges& Get() {
    static FileChanges changes;
    return changes;
  }
  int fd() const { return fd_; }
  // A watch number, or -1 when the file cannot be watched.
  int Watch(const std::filesystem::path& host) {
    const int watch = fd_ < 0 ? -1 : inotify_add_watch(fd_, host.c_str(), IN_MODIFY | IN_CLOSE_WRITE);
    if (watch >= 0) ++users_[watch];
    return watch;
  }
  void Unwatch(int watch) {
    if (--users_[watch] > 0) return;
    users_.erase(watch);
    inotify_rm_watch(fd_, watch);
  }

 private:
  FileChanges() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  int fd_;
  std::map<int, int> users_;
};

}  // namespace

PagedFile::PagedFile(size_t capacity) : buffer_(capacity) {}

PagedFile::~PagedFile() { Close(); }

PagedFile::OpenResult PagedFile::Open(const std::filesystem::path& host,
                                     std::function<bool()> still_writing) {
  Close();
  // O_NONBLOCK so that a fifo cannot hang the open; it is refused just below.
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == EACCES ? OpenResult::kAccessDenied : OpenResult::kNotFound;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return OpenResult::kNotFound;
  }
  fd_ = fd;
  still_writing_ = std::move(still_writing);
  if (still_writing_) {
    // Watched before the size is taken, so that no write after it goes unseen; without a
    // watch the wait only sleeps.
    watch_ = FileChanges::Get().Watch(host);
    if (fstat(fd, &st) != 0) st.st_size = 0;
  }
  size_ = static_cast<uint64_t>(st.st_size);
  posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  return OpenResult::kOk;
}

void PagedFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  if (watch_ >= 0) FileChanges::Get().Unwatch(watch_);
  fd_ = -1;
  watch_ = -1;
  size_ = 0;
  base_ = 0;
  length_ = 0;
  failed_ = false;
  still_writing_ = nullptr;
}

void PagedFile::WaitFor(uint64_t end) {
  while (still_writing_ && size_ < end) {
    const bool writing = still_writing_();
    // Looked at after the writer was asked, so that a done writer's last bytes count.
    struct stat st {};
    if (fstat(fd_, &st) == 0) size_ = std::max(size_, static_cast<uint64_t>(st.st_size));
    if (!writing)
      still_writing_ = nullptr;
    else if (size_ < end)
      AwaitChange();
  }
}

bool PagedFile::HasLines(ptrdiff_t count) {
  uint64_t offset = 0;
  ptrdiff_t lines = 0;
  while (lines < count && Has(offset)) {
    const std::span<const uint8_t> bytes = AheadSoFar(offset, capacity());
    lines += std::count(bytes.begin(), bytes.end(), '\n');
    offset += bytes.size();
  }
  return lines >= count;
}

void PagedFile::AwaitChange() {
  if (watch_ < 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kWriterCheckMs));
    return;
  }
  // Any watched file's change wakes the wait: it only looks at the size again.
  const int changes_fd = FileChanges::Get().fd();
  pollfd changes{.fd = changes_fd, .events = POLLIN, .revents = 0};
  if (poll(&changes, 1, kWriterCheckMs) <= 0) return;
  // Drained before the next look at the size, so that a write after it wakes the next wait.
  alignas(inotify_event) char events[4096];
  while (read(changes_fd, events, sizeof events) > 0) {
  }
}

bool PagedFile::Has(uint64_t offset) {
  WaitFor(offset + 1);
  return offset < size_;
}

uint64_t PagedFile::WholeSize() {
  WaitFor(UINT64_MAX);
  return size_;
}

bool PagedFile::Load(uint64_t base) {
  length_ = 0;
  base_ = base;
  if (failed_ || fd_ < 0) return false;
  const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer_.size(), size_ - base));
  while (length_ < want) {
    const ssize_t n = pread(fd_, buffer_.data() + length_, want - length_,
                            static_cast<off_t>(base + length_));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      length_ = 0;
      return false;
    }
    length_ += static_cast<size_t>(n);
  }
  return true;
}

std::span<const uint8_t> PagedFile::Ahead(uint64_t offset, size_t want) {
  WaitFor(offset + std::min(want, buffer_.size()));
  return AheadSoFar(offset, want);
}

std::span<const uint8_t> PagedFile::AheadSoFar(uint64_t offset, size_t want) {
  if (offset >= size_ || failed_) return {};
  want = static_cast<size_t>(std::min<uint64_t>({want, buffer_.size(), size_ - offset}));
  if (!Holds(offset, offset + want) && !Load(offset)) return {};
  return {buffer_.data() + (offset - base_), want};
}

std::span<const uint8_t> PagedFile::Behind(uint64_t end, size_t want) {
  WaitFor(end);
  end = std::min(end, size_);
  if (end == 0 || failed_) return {};
  want = static_cast<size_t>(std::min<uint64_t>({want, buffer_.size(), end}));
  if (!Holds(end - want, end)) {
    const uint64_t base = end - std::min<uint64_t>(buffer_.size(), end);
    if (!Load(base)) return {};
  }
  return {buffer_.data() + (end - want - base_), want};
}

}  // namespace zipnav
