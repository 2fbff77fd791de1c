#include "toolkit/browser_search.h"

#include <algorithm>
#include <cctype>

namespace zipnav {

namespace {
constexpr size_t kProgressWindows = 512;
}

SearchOptions ParseSearchOptions(std::string_view letters) {
  SearchOptions options;
  for (char c : letters) {
    switch (std::toupper(static_cast<unsigned char>(c))) {
      case 'U': options.ignore_case = true; break;
      case 'B': options.backwards = true; break;
      case 'W': options.whole_words = true; break;
      case 'G': options.whole_file = true; break;
      default: break;
    }
  }
  return options;
}

Search::Search(std::string_view pattern, SearchOptions options, bool strip_high)
    : options_(options) {
  for (int b = 0; b < 256; ++b) {
    uint8_t c = static_cast<uint8_t>(strip_high ? b & 0x7F : b);
    if (options.ignore_case && c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
    fold_[b] = c;
  }
  for (char c : pattern) pattern_ += static_cast<char>(fold_[static_cast<uint8_t>(c)]);
  const size_t n = pattern_.size();
  skip_ahead_.fill(n);
  skip_back_.fill(n);
  for (size_t j = 0; j + 1 < n; ++j) skip_ahead_[static_cast<uint8_t>(pattern_[j])] = n - 1 - j;
  for (size_t j = n - 1; j >= 1 && n > 1; --j) skip_back_[static_cast<uint8_t>(pattern_[j])] = j;
}

bool Search::MatchesAt(const uint8_t* text) const {
  for (size_t j = 0; j < pattern_.size(); ++j)
    if (fold_[text[j]] != static_cast<uint8_t>(pattern_[j])) return false;
  return true;
}

bool Search::IsWord(uint8_t b) const {
  const uint8_t c = fold_[b];
  return std::isalnum(c) || c == '_' || c >= 0x80;
}

std::optional<uint64_t> Search::Find(PagedFile& file, uint64_t from,
                                     const std::function<void()>& progress) const {
  // A window must hold a match and a byte of context on either side.
  if (pattern_.empty() || pattern_.size() + 2 >= file.capacity()) return std::nullopt;
  return options_.backwards ? Backward(file, from, progress) : Forward(file, from, progress);
}

// Each window starts one byte before the first candidate and a candidate must leave one
// byte after it inside the window (unless at the file's end), so whole-word checks never
// need bytes from outside the window.
std::optional<uint64_t> Search::Forward(PagedFile& file, uint64_t from,
                                        const std::function<void()>& progress) const {
  const size_t n = pattern_.size();
  const uint64_t size = file.WholeSize();
  size_t windows = 0;
  uint64_t pos = from;  // first candidate start
  while (pos + n <= size) {
    const uint64_t base = pos > 0 ? pos - 1 : 0;
    const std::span<const uint8_t> w = file.Ahead(base, file.capacity());
    if (w.size() < pos - base + n) return std::nullopt;
    const uint64_t window_end = base + w.size();
    const bool at_end = window_end == size;
    const size_t last = w.size() - n - (at_end ? 0 : 1);  // last candidate index in w
    size_t i = pos - base;
    while (i <= last) {
      const uint8_t tail = fold_[w[i + n - 1]];
      if (tail == static_cast<uint8_t>(pattern_[n - 1]) && MatchesAt(&w[i])) {
        const uint64_t at = base + i;
        const bool word_ok = !options_.whole_words ||
                             ((at == 0 || !IsWord(w[i - 1])) &&
                              (at + n == size || !IsWord(w[i + n])));
        if (word_ok) return at;
      }
      i += skip_ahead_[tail];
    }
    if (at_end) return std::nullopt;
    pos = base + last + 1;
    if (progress && ++windows % kProgressWindows == 0) progress();
  }
  return std::nullopt;
}

// The mirror image: each window ends one byte after the last candidate's end.
std::optional<uint64_t> Search::Backward(PagedFile& file, uint64_t from,
                                         const std::function<void()>& progress) const {
  const size_t n = pattern_.size();
  const uint64_t size = file.WholeSize();
  if (from == 0 || n > size) return std::nullopt;
  size_t windows = 0;
  uint64_t top = std::min(from - 1, size - n);  // last candidate start
  for (;;) {
    const uint64_t window_end = std::min(size, top + n + 1);
    const std::span<const uint8_t> w = file.Behind(window_end, file.capacity());
    if (w.size() < window_end - top) return std::nullopt;
    const uint64_t base = window_end - w.size();
    const bool at_start = base == 0;
    const size_t first = at_start ? 0 : 1;  // first candidate index in w
    size_t i = static_cast<size_t>(top - base);
    for (;;) {
      const uint8_t head = fold_[w[i]];
      if (head == static_cast<uint8_t>(pattern_[0]) && MatchesAt(&w[i])) {
        const uint64_t at = base + i;
        const bool word_ok = !options_.whole_words ||
                             ((at == 0 || !IsWord(w[i - 1])) &&
                              (at + n == size || !IsWord(w[i + n])));
        if (word_ok) return at;
      }
      const size_t shift = skip_back_[head];
      if (i < first + shift) break;
      i -= shift;
    }
    if (at_start) return std::nullopt;
    top = base;  // candidates from base down still need checking
    if (progress && ++windows % kProgressWindows == 0) progress();
  }
}

}  // namespace zipnav
