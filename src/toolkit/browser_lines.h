#pragma once
// The lines of a paged file, found by scanning and remembered in a sparse index: every so
// many bytes one (line start, line number) pair, thinned out as it grows, so its size
// stays bounded whatever the file's size. A line ends after a line feed; a longer run of
// bytes than the longest line is cut into lines of that length, so any line fits the
// file's buffer.
#include <cstdint>
#include <functional>
#include <vector>

#include "toolkit/browser_file.h"

namespace zipnav {

struct LinePos {
  uint64_t start = 0;   // file offset of the line's first byte
  uint64_t number = 0;  // 0 for the first line
  bool operator==(const LinePos&) const = default;
};

class LineIndex {
 public:
  struct Limits {
    size_t longest_line = 4096;
    uint64_t first_spacing = 64 * 1024;  // bytes between index entries, doubled on thinning
    size_t most_entries = 4096;
  };
  explicit LineIndex(PagedFile& file) : LineIndex(file, Limits{}) {}
  LineIndex(PagedFile& file, Limits limits);

  // Forgets everything: call after the file was (re)opened.
  void Reset();

  // Called now and then while a scan runs long.
  void SetProgress(std::function<void()> progress) { progress_ = std::move(progress); }

  // The start of the line after the one starting at start; the file's size after the last.
  uint64_t NextStart(uint64_t start);
  // The line of that number, or the last line when there are fewer.
  LinePos Line(uint64_t number);
  // The line holding the byte at offset (the last line for offsets at or past the end).
  LinePos LineOf(uint64_t offset);
  LinePos LastLine();

  size_t longest_line() const { return limits_.longest_line; }
  size_t entries() const { return entries_.size(); }

 private:
  template <class Done>
  LinePos Walk(LinePos from, Done done);
  void Record(const LinePos& pos);
  LinePos EntryAtOrBefore(bool by_number, uint64_t value) const;

  PagedFile& file_;
  Limits limits_;
  uint64_t spacing_;
  std::vector<LinePos> entries_;  // ascending; entries_[0] is line 0
  LinePos frontier_;              // the furthest line reached so far
  bool frontier_is_last_ = false;
  std::function<void()> progress_;
};

}  // namespace zipnav
