#include "tests/support/small_disk.h"

#include <fstream>

#include "tests/support/small_disk_usage.h"

namespace zipnav::test {

SmallDisk::SmallDisk(std::filesystem::path root, uint64_t size)
    : root_(std::move(root)), size_file_(root_.string() + ".size") {
  Resize(size);
}

SmallDisk::~SmallDisk() {
  std::error_code ignored;
  std::filesystem::remove(size_file_, ignored);
}

void SmallDisk::Fill(uint64_t free_pages) { Resize(DiskUsage(root_.c_str()) + free_pages * kDiskPage); }

std::vector<std::string> SmallDisk::Env() const {
  return {"LD_PRELOAD=" ZIPNAV_SMALL_DISK_SHIM, "ZIPNAV_SMALL_DISK=" + root_.string()};
}

void SmallDisk::Resize(uint64_t size) { std::ofstream(size_file_, std::ios::trunc) << size << "\n"; }

FullDriveC::FullDriveC(const std::filesystem::path& c, uint64_t free_pages) : disk_(c) {
  disk_.Fill(free_pages);
  for (const std::string& entry : disk_.Env()) {
    const size_t equals = entry.find('=');
    names_.push_back(entry.substr(0, equals));
    setenv(names_.back().c_str(), entry.substr(equals + 1).c_str(), 1);
  }
}

FullDriveC::~FullDriveC() {
  for (const std::string& name : names_) unsetenv(name.c_str());
}

}  // namespace zipnav::test
