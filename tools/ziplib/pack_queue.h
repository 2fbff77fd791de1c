#pragma once
// Packing new members while libzip writes the archive: members are packed on a pool in the
// order libzip writes them, within a memory budget, and the stored bytes of each are freed as
// soon as they are written, so memory does not grow with the files packed.
#include <zip.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ziplib/pack.h"
#include "ziplib/thread_pool.h"

namespace zipnav::ziplib {

// Stored and original bytes of the members being packed, and the compressors packing them.
constexpr uint64_t kPackBudget = uint64_t{48} << 20;

class PackQueue {
 public:
  // level is libdeflate's (1..12); files too big for memory are packed by zlib at zlib_level,
  // through temporary files in spill_dir. done is called on the writing thread as each
  // member's packing is known, before it is written.
  PackQueue(int level, int zlib_level, std::filesystem::path spill_dir,
            std::function<void(size_t id, const Packed&)> done);
  ~PackQueue();  // stops packing what is not yet written
  PackQueue(const PackQueue&) = delete;
  PackQueue& operator=(const PackQueue&) = delete;

  // A source serving the file's member once packed; id is its place in the order added.
  zip_source_t* Add(zip_t* zip, const std::filesystem::path& file, uint64_t size, time_t mtime);
  // Starts packing, in write_order (ids in the order libzip writes them).
  void Start(std::vector<size_t> write_order);
  // The first failure to pack a file, once the write has failed on it.
  std::string failure();
  uint64_t peak_bytes();

 private:
  struct Entry;
  struct SourceState;
  static zip_int64_t Serve(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd);
  void Feed(std::vector<size_t> order);
  void Pack(size_t id, libdeflate_compressor* compressor);
  libdeflate_compressor* TakeCompressor(std::unique_lock<std::mutex>& lock, uint64_t data_cost);
  const Packed* WaitFor(size_t id);
  void Written(size_t id);

  const int level_;
  const int zlib_level_;
  const std::filesystem::path spill_dir_;
  const std::function<void(size_t, const Packed&)> done_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<libdeflate_compressor*> idle_;  // charged to the budget while kept
  uint64_t used_ = 0;
  uint64_t peak_ = 0;
  bool stopping_ = false;
  std::string failure_;
  std::thread feeder_;
  ThreadPool pool_;  // last: its workers stop before anything they use goes
};

}  // namespace zipnav::ziplib
