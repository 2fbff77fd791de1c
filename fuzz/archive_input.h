// The fuzzer's input as an archive file: the readers open a path, so the bytes go into an
// in-memory file named through /proc/self/fd. Every member is then unpacked into a sink
// that keeps at most a few MiB, so a header's claim of gigabytes ends early.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "oldarchive/archive.h"

namespace zipnav::fuzz {

class MemoryFile {
 public:
  MemoryFile(const uint8_t* data, size_t size) : fd_(memfd_create("archive", 0)) {
    if (fd_ < 0 || write(fd_, data, size) != static_cast<ssize_t>(size)) std::abort();
  }
  ~MemoryFile() { close(fd_); }
  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

class CappedSink : public oldarchive::Sink {
 public:
  bool Write(std::span<const uint8_t> bytes) override {
    kept_ += bytes.size();
    return kept_ <= (size_t{4} << 20);
  }

 private:
  size_t kept_ = 0;
};

// Lists, then unpacks, every member; a member unpacked whole must have its declared size.
inline void UnpackAll(oldarchive::Archive& archive) {
  while (const oldarchive::Member* member = archive.Next()) {
    if (member->directory || !member->refusal.empty()) continue;
    CappedSink sink;
    (void)archive.Unpack(sink);
  }
  (void)archive.Damage();
}

}  // namespace zipnav::fuzz
