#include "toolkit/browser_lines.h"

#include <algorithm>
#include <cstring>

namespace zipnav {

namespace {
constexpr uint64_t kProgressBytes = 8 * 1024 * 1024;
}

LineIndex::LineIndex(PagedFile& file, Limits limits) : file_(file), limits_(limits) {
  // A line and its line feed must fit the buffer.
  limits_.longest_line = std::min(limits_.longest_line, file_.capacity() - 1);
  limits_.most_entries = std::max<size_t>(limits_.most_entries, 2);
  Reset();
}

void LineIndex::Reset() {
  spacing_ = limits_.first_spacing;
  entries_.assign(1, LinePos{});
  frontier_ = {};
  frontier_is_last_ = false;
}

uint64_t LineIndex::NextStart(uint64_t start) {
  const size_t longest = limits_.longest_line;
  auto line_feed = [](std::span<const uint8_t> b) {
    return b.empty() ? nullptr : std::memchr(b.data(), '\n', b.size());
  };
  std::span<const uint8_t> bytes = file_.AheadSoFar(start, longest + 1);
  const void* lf = line_feed(bytes);
  // A file still being written is waited for only until the line is whole.
  while (!lf && bytes.size() <= longest && !file_.failed() &&
         file_.Has(start + bytes.size())) {
    bytes = file_.AheadSoFar(start, longest + 1);
    lf = line_feed(bytes);
  }
  if (bytes.empty()) return file_.size();
  if (lf)
    return start + static_cast<uint64_t>(static_cast<const uint8_t*>(lf) - bytes.data()) + 1;
  if (bytes.size() > longest) return start + longest;
  return start + bytes.size();
}

void LineIndex::Record(const LinePos& pos) {
  if (pos.start <= frontier_.start) return;
  frontier_ = pos;
  if (pos.start - entries_.back().start < spacing_) return;
  entries_.push_back(pos);
  if (entries_.size() <= limits_.most_entries) return;
  // Keep every other entry: the index stays small, scans from an entry get twice as long.
  size_t kept = 0;
  for (size_t i = 0; i < entries_.size(); i += 2) entries_[kept++] = entries_[i];
  entries_.resize(kept);
  spacing_ *= 2;
}

template <class Done>
LinePos LineIndex::Walk(LinePos pos, Done done) {
  uint64_t walked = 0;
  for (;;) {
    const uint64_t next = NextStart(pos.start);
    if (!file_.Has(next)) {
      if (!file_.failed() && pos.start >= frontier_.start) {
        frontier_ = pos;
        frontier_is_last_ = true;
      }
      return pos;
    }
    if (done(pos, next)) return pos;
    walked += next - pos.start;
    if (walked >= kProgressBytes) {
      walked = 0;
      if (progress_) progress_();
    }
    pos = {next, pos.number + 1};
    Record(pos);
  }
}

LinePos LineIndex::EntryAtOrBefore(bool by_number, uint64_t value) const {
  auto above = std::upper_bound(entries_.begin(), entries_.end(), value,
                                [by_number](uint64_t v, const LinePos& e) {
                                  return v < (by_number ? e.number : e.start);
                                });
  LinePos entry = *(above - 1);  // entries_[0] is line 0 at offset 0
  // The frontier is a known line past the last entry.
  if ((by_number ? frontier_.number : frontier_.start) <= value &&
      frontier_.start > entry.start)
    entry = frontier_;
  return entry;
}

LinePos LineIndex::Line(uint64_t number) {
  return Walk(EntryAtOrBefore(true, number),
              [number](const LinePos& pos, uint64_t) { return pos.number >= number; });
}

LinePos LineIndex::LineOf(uint64_t offset) {
  return Walk(EntryAtOrBefore(false, offset),
              [offset](const LinePos&, uint64_t next) { return next > offset; });
}

LinePos LineIndex::LastLine() {
  if (frontier_is_last_) return frontier_;
  return Walk(frontier_, [](const LinePos&, uint64_t) { return false; });
}

}  // namespace zipnav
