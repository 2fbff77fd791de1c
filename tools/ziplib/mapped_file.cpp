#include "ziplib/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <mutex>

#include "platform/dos/host_file.h"

namespace zipnav::ziplib {

namespace {

// The mappings the handler guards. A tool holds one or two at a time.
struct Guarded {
  std::atomic<uintptr_t> begin{0}, end{0};
  std::atomic<bool> cut{false};
};
constexpr int kSlots = 8;
Guarded guarded[kSlots];
struct sigaction previous {};
uintptr_t page_size = 4096;

// A fault inside a guarded mapping: the file ends before that page. The rest of the mapping
// is replaced by zeros, so the read goes on and the owner finds the file cut short. Any other
// SIGBUS is handled as it was before.
void OnBusError(int signal, siginfo_t* info, void*) {
  const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (Guarded& g : guarded) {
    const uintptr_t begin = g.begin.load(), end = g.end.load();
    if (begin == 0 || at < begin || at >= end) continue;
    const uintptr_t page = at & ~(page_size - 1);
    if (mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
             -1, 0) != MAP_FAILED) {
      g.cut = true;
      return;
    }
  }
  sigaction(SIGBUS, &previous, nullptr);
  // A fault comes again on return and meets the old handling; a sent signal is sent again.
  if (info->si_code <= 0) raise(signal);
}

void InstallHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    page_size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &previous);
  });
}

int Guard(const void* map, size_t size) {
  InstallHandler();
  const auto begin = reinterpret_cast<uintptr_t>(map);
  for (int i = 0; i < kSlots; ++i) {
    uintptr_t free_slot = 0;
    if (!guarded[i].begin.compare_exchange_strong(free_slot, begin)) continue;
    guarded[i].cut = false;
    guarded[i].end = begin + size;
    return i;
  }
  return -1;
}

}  // namespace

MappedFile::MappedFile(const std::filesystem::path& path) {
  const dos::HostFile file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!file || fstat(file.get(), &st) != 0) return;
  opened_ = true;
  const size_t size = static_cast<size_t>(st.st_size);
  empty_ = size == 0;
  if (empty_) return;
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.get(), 0);
  if (map == MAP_FAILED) return;
  slot_ = Guard(map, size);
  // Unguarded, a mapping could end the tool: the file counts as unreadable.
  if (slot_ < 0) munmap(map, size);
  else bytes_ = {static_cast<const uint8_t*>(map), size};
}

MappedFile::~MappedFile() {
  if (bytes_.empty()) return;
  guarded[slot_].end = 0;
  guarded[slot_].begin = 0;
  munmap(const_cast<uint8_t*>(bytes_.data()), bytes_.size());
}

bool MappedFile::intact() const { return slot_ < 0 || !guarded[slot_].cut; }

}  // namespace zipnav::ziplib
