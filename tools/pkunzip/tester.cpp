#include "pkunzip/tester.h"

#include <condition_variable>
#include <mutex>

#include "ziplib/thread_pool.h"

namespace zipnav::pkunzip {

using ziplib::Check;
using ziplib::Member;

namespace {

constexpr uint64_t kBudget = uint64_t{512} << 20;

// Bytes held by queued and running decodes; a reader waits until a member fits.
class Budget {
 public:
  void Take(uint64_t bytes) {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return used_ == 0 || used_ + bytes <= kBudget; });
    used_ += bytes;
  }
  void Give(uint64_t bytes) {
    {
      std::lock_guard lock(mutex_);
      used_ -= bytes;
    }
    freed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  uint64_t used_ = 0;
};

bool DecodedInPool(const Member& m) {
  return !m.encrypted && (m.method == ZIP_CM_STORE || m.method == ZIP_CM_DEFLATE) &&
         ziplib::FitsInMemory(m);
}

}  // namespace

// Small members go to the pool in batches, so that waking a worker costs little against the
// work it is given.
constexpr uint64_t kBatchBytes = uint64_t{4} << 20;

struct Batch {
  std::vector<size_t> members;
  std::vector<std::vector<uint8_t>> packed;
  uint64_t cost = 0;
};

std::vector<Check> TestMembers(const ziplib::Archive& archive,
                               const std::vector<std::string>& problems,
                               tools::Progress& progress) {
  const auto& members = archive.members();
  std::vector<Check> results(members.size());
  uint64_t total = 0;
  for (const Member& m : members) total += m.size;
  progress.SetTotal(total);
  ziplib::ThreadPool pool;
  Budget budget;
  auto count = [&progress](const uint8_t*, size_t size) {
    progress.Add(size);
    return true;
  };
  auto batch = std::make_shared<Batch>();
  auto submit = [&] {
    if (batch->members.empty()) return;
    pool.Submit([&results, &budget, &members, &progress, batch] {
      for (size_t k = 0; k < batch->members.size(); ++k) {
        size_t i = batch->members[k];
        results[i] = ziplib::DecodePacked(members[i], batch->packed[k], nullptr);
        progress.Add(members[i].size);
      }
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
      results[i] = ziplib::DecodeMember(archive.zip(), m, count);
      continue;
    }
    uint64_t cost = m.packed_size + m.size;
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
    if (batch->cost >= kBatchBytes) submit();
  }
  submit();
  pool.Wait();
  return results;
}

}  // namespace zipnav::pkunzip
