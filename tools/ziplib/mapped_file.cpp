/*
 * Maps a whole file read-only for the object's lifetime, and reports failure through flags, not
 * exceptions.
 */
#include "ziplib/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "platform/dos/host_file.h"

namespace zipnav::ziplib {

MappedFile::MappedFile(const std::filesystem::path& path) {
  const dos::HostFile file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!file || fstat(file.get(), &st) != 0) return;
  opened_ = true;
  const size_t size = static_cast<size_t>(st.st_size);
  empty_ = size == 0;
  // mmap refuses a length of zero, so an empty file gets no mapping and empty_ alone tells it from
  // a failed one.
  if (empty_) return;
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.get(), 0);
  if (map != MAP_FAILED) bytes_ = {static_cast<const uint8_t*>(map), size};
}

MappedFile::~MappedFile() {
  if (!bytes_.empty()) munmap(const_cast<uint8_t*>(bytes_.data()), bytes_.size());
}

}  // namespace zipnav::ziplib
