#pragma once
// Host files written one way: a descriptor with one owner, every byte written through short
// writes and interrupted calls, and a file replaced whole or not at all.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/dos/result.h"

namespace zipnav::dos {

// Owns one host file descriptor and closes it once.
class HostFile {
 public:
  HostFile() = default;
  explicit HostFile(int fd) : fd_(fd) {}
  ~HostFile();
  HostFile(HostFile&& other) noexcept;
  HostFile& operator=(HostFile&& other) noexcept;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Closes now, for the writer that must know the close went well (the last data of a
  // network or full file system shows there); false with errno set.
  [[nodiscard]] bool Close();
  // Hands the descriptor to an owner of another kind (a directory stream), closing nothing.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// Owns one stdio stream (a reader's archive) and closes it once; moved, never copied.
struct CloseStream {
  void operator()(FILE* stream) const { std::fclose(stream); }
};
using HostStream = std::unique_ptr<FILE, CloseStream>;

// Writes every byte: again after a short write or an interrupted call, and after a wait when
// the descriptor is non-blocking and full. False with errno set when the descriptor refuses.
// Async-signal-safe.
[[nodiscard]] bool WriteAll(int fd, const void* data, size_t size);
[[nodiscard]] inline bool WriteAll(int fd, std::string_view bytes) {
  return WriteAll(fd, bytes.data(), bytes.size());
}

// Reads or writes size bytes at offset at, the file position untouched: again after a short
// transfer or an interrupted call. False with errno set when the descriptor refuses, and with
// EIO when a read meets the end of the file first (a short read is a failure here).
[[nodiscard]] bool ReadAllAt(int fd, void* data, size_t size, uint64_t at);
[[nodiscard]] bool WriteAllAt(int fd, const void* data, size_t size, uint64_t at);
[[nodiscard]] inline bool WriteAllAt(int fd, std::string_view bytes, uint64_t at) {
  return WriteAllAt(fd, bytes.data(), bytes.size(), at);
}

// Copies what is left to read from one descriptor to another; false with errno set.
[[nodiscard]] bool CopyAll(int from, int to);
// The same into a file made at to, which must not exist yet (nor be a link), with mode as the
// umask leaves it; a file cut short is removed. False with errno set. Nothing is synced: for
// work files that do not outlive their job.
[[nodiscard]] bool CopyToNewFile(int from, const std::filesystem::path& to, mode_t mode);

// Opens a regular file to write the program's own work file: never through a link, never a
// FIFO, device or directory (refused with ELOOP, or EINVAL for what is no file), never a file
// that another name shares (a hard link: EMLINK). flags and mode as open(2) takes them; the
// descriptor is blocking as usual once opened.
HostFile OpenPlainFile(const std::filesystem::path& path, int flags, mode_t mode = 0666);

// Removes whatever stands at path: a file, link, FIFO or device itself, a directory with
// everything below it, each level opened without following a link, so nothing outside it is
// touched. True when nothing stands there any more; false with errno set otherwise.
[[nodiscard]] bool RemoveEntry(const std::filesystem::path& path);

// Syncs a directory (empty: the current one) so that a rename in it lasts; best effort, for
// after the rename, which cannot be taken back.
void SyncDirectory(const std::filesystem::path& dir);

// Puts new contents at target in one step: a temporary made beside it is filled through
// fill (false, with errno set, when it fails), synced, given the target's mode (a new file
// gets what the umask leaves of 0666) and renamed over target, and the directory synced. A
// link at target is replaced itself, never followed. On any failure target is untouched and
// the temporary is gone.
using FillFile = std::function<bool(int fd)>;
Result<void> ReplaceFile(const std::filesystem::path& target, const FillFile& fill);
Result<void> ReplaceFile(const std::filesystem::path& target, std::string_view contents);

}  // namespace zipnav::dos
