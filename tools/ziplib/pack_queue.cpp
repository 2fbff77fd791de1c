/*
 * Packs members ahead of libzip's writing while holding their bytes within a fixed budget. After
 * Add has made the sources, Start launches a feeder thread that charges each member's cost to
 * used_ and submits it to the pool. Serve answers libzip: an open or stat waits for the worker's
 * result, and a close frees the bytes and their charge. changed_ signals finished members, freed
 * room and stopping alike, so each waiter rechecks its own condition.
 */
#include "ziplib/pack_queue.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/dos/host_file.h"
#include "ziplib/decode.h"

namespace zipnav::ziplib {

namespace {

// Files up to this size are read whole and packed by libdeflate; bigger ones are streamed.
constexpr uint64_t kInMemoryPackLimit = uint64_t{8} << 20;
constexpr unsigned kMaxThreads = 16;
constexpr uint64_t kPerThreadBytes = uint64_t{64} << 10;
constexpr uint64_t kMemoryCap = uint64_t{64} << 20;

bool InMemory(uint64_t size) { return size <= kInMemoryPackLimit; }

// Bytes a member holds while packed, beside its compressor: the file and deflate's output.
uint64_t Cost(uint64_t size) { return InMemory(size) ? 2 * size : kStreamPackBytes; }

// The largest in-memory member costs 16 MiB, and 10 MiB more covers any compressor: 26 of 48 MiB.
// A member that could not fit an empty budget would leave the feeder waiting forever.
static_assert(2 * kInMemoryPackLimit + (uint64_t{10} << 20) <= kPackBudget,
              "a member always fits the budget");
// 48 MiB of budget and 16 threads at 64 KiB come to 49 MiB.
static_assert(kPackBudget + kMaxThreads * kPerThreadBytes <= kMemoryCap,
              "packing stays under the cap whatever the files and the cores");

}  // namespace

// The mutex guards the fields that change while packing runs. Once finished is set the worker
// leaves packed alone, so the writing side reads it without the lock.
struct PackQueue::Entry {
  std::filesystem::path file;
  uint64_t size = 0;
  time_t mtime = 0;
  uint64_t cost = 0;
  bool finished = false;
  bool reported = false;
  bool written = false;
  Packed packed;
};

struct PackQueue::SourceState {
  PackQueue* queue;
  size_t id;
  uint64_t offset = 0;
  zip_error_t error;
};

PackQueue::PackQueue(int level, int zlib_level, std::filesystem::path spill_dir,
                     std::function<void(size_t, const Packed&)> done)
    : level_(level),
      zlib_level_(zlib_level),
      spill_dir_(std::move(spill_dir)),
      done_(std::move(done)),
      pool_(std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads)) {}

// The feeder is joined before the pool is waited for, as it could otherwise submit more work. Only
// then is nobody left using the entries and the idle compressors.
PackQueue::~PackQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (feeder_.joinable()) feeder_.join();
  pool_.Wait();
  for (auto& entry : entries_) entry->packed.Close();
  for (auto* compressor : idle_) libdeflate_free_compressor(compressor);
}

zip_source_t* PackQueue::Add(zip_t* zip, const std::filesystem::path& file, uint64_t size,
                             time_t mtime) {
  auto entry = std::make_unique<Entry>();
  entry->file = file;
  entry->size = size;
  entry->mtime = mtime;
  entry->cost = Cost(size);
  // The id is the index the entry gets below, and a failed Add uses none up. The state points back
  // to the queue, so the queue must outlive libzip's use of the source.
  auto* state = new SourceState{this, entries_.size(), 0, {}};
  zip_error_init(&state->error);
  zip_source_t* source = zip_source_function(zip, Serve, state);
  if (!source) {
    zip_error_fini(&state->error);
    delete state;
    return nullptr;
  }
  entries_.push_back(std::move(entry));
  return source;
}

// Every Add must come before this, since entries_ grows without the lock and the threads index
// into it.
void PackQueue::Start(std::vector<size_t> write_order) {
  feeder_ = std::thread([this, order = std::move(write_order)]() mutable { Feed(std::move(order)); });
}

std::string PackQueue::failure() {
  std::lock_guard lock(mutex_);
  return failure_;
}

uint64_t PackQueue::peak_bytes() {
  std::lock_guard lock(mutex_);
  return peak_;
}

// Members are taken in write order, so the one being written has always been given room.
void PackQueue::Feed(std::vector<size_t> order) {
  for (size_t id : order) {
    libdeflate_compressor* compressor = nullptr;
    {
      std::unique_lock lock(mutex_);
      Entry& entry = *entries_[id];
      if (InMemory(entry.size)) {
        compressor = TakeCompressor(lock, entry.cost);
      } else {
        changed_.wait(lock, [&] { return stopping_ || used_ + entry.cost <= kPackBudget; });
      }
      if (stopping_) return;
      used_ += entry.cost;
      peak_ = std::max(peak_, used_);
    }
    pool_.Submit([this, id, compressor] { Pack(id, compressor); });
  }
}

// A kept compressor, or a new one when it fits beside data_cost; kept ones are let go while
// the member does not fit, so that the budget never fills with idle compressors.
libdeflate_compressor* PackQueue::TakeCompressor(std::unique_lock<std::mutex>& lock,
                                                 uint64_t data_cost) {
  // A new compressor is charged to the budget here and stays charged while in use or idle; the
  // caller charges data_cost itself.
  const uint64_t compressor_bytes = CompressorBytes(level_);
  for (;;) {
    if (stopping_) return nullptr;
    if (!idle_.empty() && used_ + data_cost <= kPackBudget) {
      libdeflate_compressor* compressor = idle_.back();
      idle_.pop_back();
      return compressor;
    }
    if (idle_.empty() && used_ + data_cost + compressor_bytes <= kPackBudget) {
      used_ += compressor_bytes;
      return libdeflate_alloc_compressor(level_);
    }
    // At level 10 a compressor counts 9 MiB. With 40 MiB used, one compressor idle and a member of
    // 10 MiB, 50 is over 48, so the idle one is freed. Then 31 + 10 + 9 is still 50, and the
    // feeder waits.
    if (!idle_.empty()) {
      libdeflate_free_compressor(idle_.back());
      idle_.pop_back();
      used_ -= compressor_bytes;
      continue;
    }
    changed_.wait(lock);
  }
}

void PackQueue::Pack(size_t id, libdeflate_compressor* compressor) {
  Entry& entry = *entries_[id];
  Packed packed;
  {
    std::lock_guard lock(mutex_);
    // A stopped member still runs through to finished below, and its compressor still goes back to
    // idle_ to be freed.
    if (stopping_) packed.error = "stopped";
  }
  if (packed.error.empty()) {
    try {
      packed = InMemory(entry.size) ? PackFile(entry.file, compressor)
                                    : PackFileStreamed(entry.file, zlib_level_, spill_dir_);
    } catch (const std::bad_alloc&) {
      packed = Packed{};
      packed.error = "out of memory packing " + entry.file.string();
    }
  }
  {
    // From here until it is written the member holds only its stored bytes in memory.
    std::lock_guard lock(mutex_);
    if (compressor) idle_.push_back(compressor);
    // Capacity counts, not size, as that is what the vector occupies; a member served from a
    // descriptor holds nothing. A 5 MiB file costs 10 MiB, and if it deflates to 2 MiB, used_
    // falls by 8 and the last 2 wait for Written. The min keeps the unsigned subtraction from
    // wrapping.
    uint64_t held = !packed.fd ? packed.data.capacity() : 0;
    used_ -= entry.cost - std::min(held, entry.cost);
    entry.cost = std::min(held, entry.cost);
    entry.packed = std::move(packed);
    entry.finished = true;
  }
  changed_.notify_all();
}

// Blocks until the member is packed, so its id must be in the order given to Start. libzip may
// both stat and open a source, so reported makes done_ run once. done_ is called after the lock is
// released and may therefore call failure() or peak_bytes().
const Packed* PackQueue::WaitFor(size_t id) {
  Entry& entry = *entries_[id];
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return entry.finished; });
    if (!entry.packed.error.empty()) {
      if (failure_.empty()) failure_ = entry.packed.error;
      return nullptr;
    }
    if (entry.reported) return &entry.packed;
    entry.reported = true;
  }
  if (done_) done_(id, entry.packed);
  return &entry.packed;
}

void PackQueue::Written(size_t id) {
  {
    std::lock_guard lock(mutex_);
    Entry& entry = *entries_[id];
    // A repeated close must not give the same charge back twice.
    if (entry.written) return;
    entry.written = true;
    // The figures outlive the bytes: a stat still works after the close, but the member can be
    // read through only once.
    entry.packed.Close();
    used_ -= entry.cost;
  }
  changed_.notify_all();
}

zip_int64_t PackQueue::Serve(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* state = static_cast<SourceState*>(userdata);
  PackQueue& queue = *state->queue;
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_STAT: {
      const Packed* packed = queue.WaitFor(state->id);
      if (!packed) {
        zip_error_set(&state->error, ZIP_ER_READ, 0);
        return -1;
      }
      if (cmd == ZIP_SOURCE_OPEN) {
        state->offset = 0;
        return 0;
      }
      RawMember figures{{}, packed->method, packed->size, packed->crc,
                        queue.entries_[state->id]->mtime};
      return StatStored(figures, packed->packed_size, data, len, &state->error);
    }
    case ZIP_SOURCE_READ: {
      const Packed& packed = queue.entries_[state->id]->packed;  // finished: read only
      // The minimum is taken in 64 bits before narrowing, as a streamed member may be larger than
      // size_t can hold on a 32-bit host.
      size_t n = static_cast<size_t>(std::min<uint64_t>(len, packed.packed_size - state->offset));
      if (n == 0) return 0;
      if (!packed.fd) {
        std::memcpy(data, packed.data.data() + state->offset, n);
      } else if (!dos::ReadAllAt(packed.fd.get(), data, n, state->offset)) {
        zip_error_set(&state->error, ZIP_ER_READ, errno);
        return -1;
      }
      state->offset += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      queue.Written(state->id);
      return 0;
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&state->error, data, len);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&state->error);
      delete state;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_READABLE;
    default:
      zip_error_set(&state->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace zipnav::ziplib
