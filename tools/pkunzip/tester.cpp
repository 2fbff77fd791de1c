#include "pkunzip/tester.h"

#include <fcntl.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <thread>

#include "oldzip/oldzip.h"
#include "platform/dos/host_file.h"
#include "ziplib/thread_pool.h"

namespace zipnav::pkunzip {

using ziplib::Check;
using ziplib::Member;

namespace {

// A member is decoded in memory when its stored and decoded bytes together fit this; bigger
// ones are streamed.
constexpr uint64_t kPooledMemberLimit = uint64_t{32} << 20;
// Neighbouring members are read in one piece of up to kBatchBytes and checked by one worker
// while their decoded bytes come to at most kBatchDecoded: waking a worker and reading then
// cost little against the work given, and the work still spreads over the threads.
constexpr uint64_t kBatchBytes = uint64_t{256} << 10;
constexpr uint64_t kBatchDecoded = uint64_t{4} << 20;
// Bytes between two members (the next local header, a data descriptor) read along with them.
constexpr uint64_t kBatchGap = uint64_t{64} << 10;
// More threads would not decode faster within the budget; each keeps a libdeflate
// decompressor (about 32 KiB) for its life.
constexpr unsigned kMaxThreads = 16;
constexpr uint64_t kPerThreadBytes = uint64_t{64} << 10;
constexpr uint64_t kMemoryCap = uint64_t{64} << 20;

// A batch holds its piece of the file and one decode buffer as large as its largest member.
static_assert(kPooledMemberLimit <= kTestBudget, "a member alone always fits the budget");
static_assert(kBatchBytes + kBatchDecoded <= kTestBudget, "a batch always fits the budget");
static_assert(ziplib::kStreamBytes <= kTestBudget, "a streamed member always fits the budget");
static_assert(kTestBudget + kMaxThreads * kPerThreadBytes <= kMemoryCap,
              "decoding stays under the cap whatever the archive and the cores");

// Bytes of decode buffers in use; a reader waits until what it needs fits.
class Budget {
 public:
  void Take(uint64_t bytes) {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return used_ + bytes <= kTestBudget; });
    used_ += bytes;
    peak_ = std::max(peak_, used_);
  }
  void Give(uint64_t bytes) {
    {
      std::lock_guard lock(mutex_);
      used_ -= bytes;
    }
    freed_.notify_all();
  }
  uint64_t peak() {
    std::lock_guard lock(mutex_);
    return peak_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  uint64_t used_ = 0;
  uint64_t peak_ = 0;
};

bool NativeMethod(uint16_t method) { return method == ZIP_CM_STORE || method == ZIP_CM_DEFLATE; }

bool DecodedInMemory(const Member& m) {
  return (NativeMethod(m.method) || oldzip::IsOldMethod(m.method)) &&
         m.packed_size + m.size <= kPooledMemberLimit;
}

// What the decoders need of a central entry (no name: they report none).
Member Described(const ziplib::DirectoryEntry& e, size_t index) {
  Member m;
  m.index = index;
  m.size = e.size;
  m.packed_size = e.packed;
  m.method = e.method;
  m.crc = e.crc;
  m.encrypted = e.flags & 0x0001;
  return m;
}

// Members whose stored bytes lie together in the file, from begin to end: members[first] up
// to members[last - 1] of the list planned.
struct Batch {
  uint64_t begin = 0, end = 0;
  uint64_t decoded = 0, largest = 0;
  size_t first = 0, last = 0;
  uint64_t cost() const { return end - begin + largest; }
};

// Runs on a worker; an exception (out of memory) fails the members not yet checked.
void CheckBatch(int fd, const std::vector<ziplib::DirectoryEntry>& entries, std::span<const size_t> members,
                const Batch& batch, std::vector<Check>& results, tools::Progress& progress) {
  size_t k = batch.first;
  auto fail_rest = [&](const std::string& text) {
    for (; k < batch.last; ++k) results[members[k]] = {Check::kDamaged, text};
  };
  try {
    const size_t length = batch.end - batch.begin;
    auto bytes = std::make_unique_for_overwrite<uint8_t[]>(length);
    std::vector<uint8_t> out;
    if (!dos::ReadAllAt(fd, bytes.get(), length, batch.begin)) return fail_rest("cannot read data");
    uint64_t done = 0;
    for (; k < batch.last; ++k) {
      const size_t i = members[k];
      const Member m = Described(entries[i], i);
      std::span<const uint8_t> packed(bytes.get() + (entries[i].data - batch.begin), m.packed_size);
      // Stored bytes are only summed; decoded ones land in the one buffer of the batch.
      results[i] = ziplib::DecodePacked(m, packed, m.method == ZIP_CM_STORE ? nullptr : &out);
      done += m.size;
    }
    progress.Add(done);
  } catch (const std::bad_alloc&) {
    fail_rest("cannot check: out of memory");
  } catch (const std::exception& e) {
    fail_rest(std::string("cannot check: ") + e.what());
  }
}

}  // namespace

TestReport TestMembers(const std::filesystem::path& path, const ziplib::Structure& structure, zip_t* zip,
                       tools::Progress& progress) {
  const auto& problems = structure.member_problems;
  const auto& entries = structure.entries;
  uint64_t total = 0;
  for (const auto& e : entries) total += e.size;
  progress.SetTotal(total);

  const dos::HostFile file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  const int fd = file.get();
  std::vector<Check> results;
  std::vector<size_t> in_memory, streamed, by_libzip;
  std::vector<Batch> batches;
  Budget budget;
  auto count = [&progress](const uint8_t*, size_t size) {
    progress.Add(size);
    return true;
  };
  ziplib::ThreadPool& pool = ziplib::SharedPool();
  // The tasks use what this function holds: whatever happens here, they end before it returns.
  struct WaitForTasks {
    ziplib::ThreadPool& pool;
    ~WaitForTasks() { pool.Wait(); }
  } wait_for_tasks{pool};
  // The table of results is made on a worker while the members are sorted out here.
  pool.Submit([&] { results.resize(entries.size()); });
  std::vector<std::pair<size_t, Check>> known;  // outcomes known without reading the member
  in_memory.reserve(entries.size());
  uint64_t settled = 0;  // bytes of those members
  for (size_t i = 0; i < entries.size(); ++i) {
    const Member m = Described(entries[i], i);
    if (!problems[i].empty()) {
      known.emplace_back(i, Check{Check::kDamaged, problems[i]});
    } else if (m.encrypted) {
      known.emplace_back(i, Check{Check::kUnsupported, "encrypted, not checked"});
    } else if (fd < 0 && (NativeMethod(m.method) || DecodedInMemory(m))) {
      known.emplace_back(i, Check{Check::kDamaged, "cannot read data"});
    } else if (DecodedInMemory(m)) {
      in_memory.push_back(i);
      continue;
    } else if (NativeMethod(m.method)) {
      streamed.push_back(i);
      continue;
    } else {
      by_libzip.push_back(i);
      continue;
    }
    settled += m.size;
  }
  progress.Add(settled);

  // The rest in batches of neighbours, planned in the order of the file before any work
  // starts, so that the pool has no more threads than work to give them.
  auto by_place = [&](size_t a, size_t b) { return entries[a].data < entries[b].data; };
  if (!std::is_sorted(in_memory.begin(), in_memory.end(), by_place))
    std::sort(in_memory.begin(), in_memory.end(), by_place);
  for (size_t k = 0; k < in_memory.size(); ++k) {
    const ziplib::DirectoryEntry& m = entries[in_memory[k]];
    const uint64_t begin = m.data, end = begin + m.packed;
    Batch* last = batches.empty() ? nullptr : &batches.back();
    if (!last || begin < last->end || begin - last->end > kBatchGap || end - last->begin > kBatchBytes ||
        last->decoded + m.size > kBatchDecoded) {
      last = &batches.emplace_back();
      last->begin = begin;
      last->first = k;
    }
    last->end = end;
    last->decoded += m.size;
    last->largest = std::max(last->largest, m.size);
    last->last = k + 1;
  }
  pool.Wait();
  for (auto& [i, check] : known) results[i] = std::move(check);

  const size_t tasks = streamed.size() + batches.size();
  pool.Grow(static_cast<unsigned>(
      std::clamp<size_t>(tasks, 1, std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads))));
  // The longest work first: each big member streams on a worker of its own.
  for (size_t i : streamed) {
    budget.Take(ziplib::kStreamBytes);
    pool.Submit([&, i] {
      results[i] = ziplib::StreamFromFile(fd, entries[i].data, Described(entries[i], i), count);
      budget.Give(ziplib::kStreamBytes);
    });
  }
  for (const Batch& batch : batches) {
    budget.Take(batch.cost());
    pool.Submit([&, fd] {
      CheckBatch(fd, entries, in_memory, batch, results, progress);
      budget.Give(batch.cost());
    });
  }

  // libzip's own decoders, one member at a time on this thread (its handle is not shared).
  for (size_t i : by_libzip) {
    const Member m = Described(entries[i], i);
    if (!zip && !oldzip::IsOldMethod(m.method)) {
      results[i] = {Check::kUnsupported, "method " + ziplib::MethodName(m.method) + " not supported"};
      progress.Add(m.size);
      continue;
    }
    budget.Take(ziplib::kStreamBytes);
    results[i] = ziplib::StreamMember(zip, m, count);
    budget.Give(ziplib::kStreamBytes);
  }
  pool.Wait();
  return {std::move(results), budget.peak()};
}

}  // namespace zipnav::pkunzip
