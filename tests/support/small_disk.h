#pragma once
// A small disk for the full-disk tests, on every machine: a directory that the tools, run
// with Env() (the small-disk shim preloaded), see as a file system of its own, counted as
// tmpfs counts it. No root and no mount needed.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zipnav::test {

class SmallDisk {
 public:
  // The disk over an existing directory, with what it holds; the size file goes beside it.
  explicit SmallDisk(std::filesystem::path root, uint64_t size = 1 << 20);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  const std::filesystem::path& root() const { return root_; }
  // Leaves free_pages pages of 4 KiB free over what the disk holds now.
  void Fill(uint64_t free_pages);
  // What a tool's environment needs to see the disk (KEY=value).
  std::vector<std::string> Env() const;

 private:
  void Resize(uint64_t size);
  std::filesystem::path root_;
  std::filesystem::path size_file_;
};

// Drive C as a full small disk (but for free_pages of 4 KiB) for every program started while
// it lives: the disk's variables are set in this process's environment.
class FullDriveC {
 public:
  explicit FullDriveC(const std::filesystem::path& c, uint64_t free_pages = 0);
  ~FullDriveC();
  FullDriveC(const FullDriveC&) = delete;
  FullDriveC& operator=(const FullDriveC&) = delete;

 private:
  SmallDisk disk_;
  std::vector<std::string> names_;
};

}  // namespace zipnav::test
