#pragma once
// Text search through a paged file, window by window, forwards or backwards.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/browser_file.h"

namespace zipnav {

struct SearchOptions {
  bool ignore_case = false;  // U
  bool backwards = false;    // B
  bool whole_words = false;  // W
  bool whole_file = false;   // G: from the start (or the end, backwards)
};
// The WordStar option letters, in any case; other characters are ignored.
SearchOptions ParseSearchOptions(std::string_view letters);

class Search {
 public:
  // strip_high compares bytes as shown with the high bit stripped.
  Search(std::string_view pattern, SearchOptions options, bool strip_high);

  // The first match starting at or after from, or (backwards) the last one starting
  // before from. A match never runs past the end of the file.
  std::optional<uint64_t> Find(PagedFile& file, uint64_t from,
                               const std::function<void()>& progress = {}) const;
  size_t length() const { return pattern_.size(); }

 private:
  std::optional<uint64_t> Forward(PagedFile& file, uint64_t from,
                                  const std::function<void()>& progress) const;
  std::optional<uint64_t> Backward(PagedFile& file, uint64_t from,
                                   const std::function<void()>& progress) const;
  bool MatchesAt(const uint8_t* text) const;
  bool IsWord(uint8_t b) const;

  std::string pattern_;  // folded
  SearchOptions options_;
  std::array<uint8_t, 256> fold_{};
  std::array<size_t, 256> skip_ahead_{};  // Horspool shifts, for each direction
  std::array<size_t, 256> skip_back_{};
};

}  // namespace zipnav
