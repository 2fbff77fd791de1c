#include "pkunzip/tester.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "oldzip/oldzip.h"
#include "ziplib/thread_pool.h"

namespace zipnav::pkunzip {

using ziplib::Check;
using ziplib::Member;

namespace {

// A member is decoded in the pool when its stored and decoded bytes together fit this;
// bigger ones are streamed.
constexpr uint64_t kPooledMemberLimit = uint64_t{32} << 20;
// Small members go to the pool in batches, so that waking a worker costs little against the
// work it is given.
constexpr uint64_t kBatchBytes = uint64_t{1} << 20;
// More threads would not decode faster within the budget; each keeps a libdeflate
// decompressor (about 32 KiB) for its life.
constexpr unsigned kMaxThreads = 16;
constexpr uint64_t kPerThreadBytes = uint64_t{64} << 10;
constexpr uint64_t kMemoryCap = uint64_t{64} << 20;

static_assert(kPooledMemberLimit + kBatchBytes <= kTestBudget, "a batch always fits the budget");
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

bool DecodedInPool(const Member& m) {
  return !m.encrypted &&
         (m.method == ZIP_CM_STORE || m.method == ZIP_CM_DEFLATE || oldzip::IsOldMethod(m.method)) &&
         m.packed_size + m.size <= kPooledMemberLimit;
}

struct Batch {
  std::vector<size_t> members;
  std::vector<std::vector<uint8_t>> packed;
  uint64_t cost = 0;  // stored bytes held, and room for the decoded bytes of each member
};

// Runs on a worker; an exception (out of memory) fails the members not yet checked.
void CheckBatch(const std::vector<Member>& members, Batch& batch, std::vector<Check>& results,
                tools::Progress& progress) {
  size_t k = 0;
  try {
    for (; k < batch.members.size(); ++k) {
      size_t i = batch.members[k];
      results[i] = ziplib::DecodePacked(members[i], batch.packed[k], nullptr);
      std::vector<uint8_t>().swap(batch.packed[k]);
      progress.Add(members[i].size);
    }
  } catch (const std::bad_alloc&) {
    for (; k < batch.members.size(); ++k)
      results[batch.members[k]] = {Check::kDamaged, "cannot check: out of memory"};
  } catch (const std::exception& e) {
    for (; k < batch.members.size(); ++k)
      results[batch.members[k]] = {Check::kDamaged, std::string("cannot check: ") + e.what()};
  }
}

}  // namespace

TestReport TestMembers(const ziplib::Archive& archive, const std::vector<std::string>& problems,
                       tools::Progress& progress) {
  const auto& members = archive.members();
  std::vector<Check> results(members.size());
  uint64_t total = 0;
  for (const Member& m : members) total += m.size;
  progress.SetTotal(total);
  // Declared before the pool, so that both outlive its workers whatever happens here.
  Budget budget;
  ziplib::ThreadPool pool(std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads));
  auto count = [&progress](const uint8_t*, size_t size) {
    progress.Add(size);
    return true;
  };
  auto batch = std::make_shared<Batch>();
  auto submit = [&] {
    if (batch->members.empty()) return;
    pool.Submit([&results, &budget, &members, &progress, batch] {
      CheckBatch(members, *batch, results, progress);
      budget.Give(batch->cost);
    });
    batch = std::make_shared<Batch>();
  };
  for (size_t i = 0; i < members.size(); ++i) {
    const Member& m = members[i];
    if (!problems[i].empty()) {
      results[i] = {Check::kDamaged, problems[i]};
      progress.Add(m.size);
      continue;
    }
    if (!DecodedInPool(m)) {
      budget.Take(ziplib::kStreamBytes);
      results[i] = ziplib::StreamMember(archive.zip(), m, count);
      budget.Give(ziplib::kStreamBytes);
      continue;
    }
    // The batch in hand is already taken; this member fits beside it, or the batch goes.
    uint64_t cost = m.packed_size + m.size;
    if (batch->cost + cost > kBatchBytes) submit();
    budget.Take(cost);
    std::vector<uint8_t> packed;
    Check read = ziplib::ReadPacked(archive.zip(), m, packed);
    if (!read.ok()) {
      results[i] = read;
      budget.Give(cost);
      continue;
    }
    batch->members.push_back(i);
    batch->packed.push_back(std::move(packed));
    batch->cost += cost;
  }
  submit();
  pool.Wait();
  return {std::move(results), budget.peak()};
}

}  // namespace zipnav::pkunzip
