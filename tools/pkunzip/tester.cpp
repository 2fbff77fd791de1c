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

std::vector<Check> TestMembers(const ziplib::Archive& archive) {
  const auto& members = archive.members();
  std::vector<Check> results(members.size());
  ziplib::ThreadPool pool;
  Budget budget;
  auto discard = [](const uint8_t*, size_t) { return true; };
  for (size_t i = 0; i < members.size(); ++i) {
    const Member& m = members[i];
    if (!DecodedInPool(m)) {
      results[i] = ziplib::DecodeMember(archive.zip(), m, discard);
      continue;
    }
    uint64_t cost = m.packed_size + m.size;
    budget.Take(cost);
    auto packed = std::make_shared<std::vector<uint8_t>>();
    Check read = ziplib::ReadPacked(archive.zip(), m, *packed);
    if (!read.ok()) {
      results[i] = read;
      budget.Give(cost);
      continue;
    }
    pool.Submit([&results, &budget, &m, i, cost, packed] {
      results[i] = ziplib::DecodePacked(m, *packed, nullptr);
      packed->clear();
      packed->shrink_to_fit();
      budget.Give(cost);
    });
  }
  pool.Wait();
  return results;
}

}  // namespace zipnav::pkunzip
