#include "ziplib/structure.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <span>

#include "ziplib/zip_format.h"

namespace zipnav::ziplib {

namespace {

using namespace zip;

struct Entry {
  std::string name;
  uint16_t method = 0, flags = 0;
  uint32_t crc = 0;
  uint64_t size = 0, packed = 0, offset = 0;
};

// Extra-field blocks (id, length, data) filling the area; fewer than four bytes left at the
// end are alignment padding. A block running past the area is damage: what it holds (a
// ZIP64 size among them) cannot be read.
bool ExtraBlocksFit(std::span<const uint8_t> extra) {
  size_t at = 0;
  while (Has(extra, at, 4)) {
    const size_t length = Get16(&extra[at + 2]);
    if (!Has(extra, at + 4, length)) return false;
    at += 4 + length;
  }
  return true;
}

std::string CheckLocal(std::span<const uint8_t> file, const Entry& e, uint64_t directory,
                       uint64_t& data_end) {
  if (!Has(file, e.offset, kLocalSize) || Get(file, e.offset, 4) != kLocalSignature)
    return "local header missing";
  size_t name_length = Get(file, e.offset + local::kNameLength, 2);
  size_t extra_length = Get(file, e.offset + local::kExtraLength, 2);
  uint64_t data = e.offset + kLocalSize + name_length + extra_length;
  if (!Has(file, e.offset + kLocalSize, name_length + extra_length)) return "local header cut short";
  if (std::string(reinterpret_cast<const char*>(&file[e.offset + kLocalSize]), name_length) != e.name)
    return "local header names another file";
  if (Get(file, e.offset + local::kMethod, 2) != e.method) return "methods differ";
  if (!ExtraBlocksFit(file.subspan(e.offset + kLocalSize + name_length, extra_length)))
    return "local extra field damaged";
  if (!(e.flags & kDescriptorFlag)) {
    uint64_t packed = Get(file, e.offset + local::kPacked, 4),
             size = Get(file, e.offset + local::kSize, 4);
    ApplyZip64(file.subspan(e.offset + kLocalSize + name_length, extra_length), {&size, &packed});
    if (Get(file, e.offset + local::kCrc, 4) != e.crc) return "CRCs differ";
    if (packed != e.packed || size != e.size) return "sizes differ";
  }
  if (data > directory || e.packed > directory - data) return "data runs into the directory";
  data_end = data + e.packed;
  return {};
}

Structure Check(std::span<const uint8_t> file) {
  Structure s;
  const size_t end_at = FindEndRecord(file);
  if (end_at == std::string::npos) {
    s.archive_problem = "no end record";
    return s;
  }
  uint64_t count = Get(file, end_at + end::kCount, 2),
           dir_size = Get(file, end_at + end::kDirectorySize, 4),
           dir_offset = Get(file, end_at + end::kDirectoryOffset, 4);
  uint64_t dir_limit = end_at;
  bool saturated = count == kSaturated16 || dir_size == kSaturated32 || dir_offset == kSaturated32;
  bool has_locator =
      end_at >= kLocator64Size && Get(file, end_at - kLocator64Size, 4) == kLocator64Signature;
  if (saturated && !has_locator) {
    s.archive_problem = "ZIP64 locator missing";
    return s;
  }
  if (has_locator) {
    uint64_t end64 = Get(file, end_at - kLocator64Size + locator64::kEnd64Offset, 8);
    if (!Has(file, end64, kEnd64Size) || Get(file, end64, 4) != kEnd64Signature) {
      s.archive_problem = "ZIP64 end record missing";
      return s;
    }
    count = Get(file, end64 + end64::kCount, 8);
    dir_size = Get(file, end64 + end64::kDirectorySize, 8);
    dir_offset = Get(file, end64 + end64::kDirectoryOffset, 8);
    dir_limit = end64;
  }
  if (dir_offset > dir_limit || dir_size != dir_limit - dir_offset) {
    s.archive_problem = "central directory misplaced";
    return s;
  }
  std::vector<Entry> entries;
  size_t at = dir_offset;
  for (uint64_t i = 0; i < count; ++i) {
    if (!Has(file, at, kCentralSize) || at + kCentralSize > dir_limit || Get(file, at, 4) != kCentralSignature) {
      s.archive_problem = "central directory damaged";
      return s;
    }
    Entry e;
    e.flags = static_cast<uint16_t>(Get(file, at + central::kFlags, 2));
    e.method = static_cast<uint16_t>(Get(file, at + central::kMethod, 2));
    e.crc = static_cast<uint32_t>(Get(file, at + central::kCrc, 4));
    e.packed = Get(file, at + central::kPacked, 4);
    e.size = Get(file, at + central::kSize, 4);
    size_t name_length = Get(file, at + central::kNameLength, 2),
           extra_length = Get(file, at + central::kExtraLength, 2),
           comment_length = Get(file, at + central::kCommentLength, 2);
    e.offset = Get(file, at + central::kOffset, 4);
    size_t total = kCentralSize + name_length + extra_length + comment_length;
    if (at + total > dir_limit) {
      s.archive_problem = "central directory damaged";
      return s;
    }
    e.name.assign(reinterpret_cast<const char*>(&file[at + kCentralSize]), name_length);
    ApplyZip64(file.subspan(at + kCentralSize + name_length, extra_length), {&e.size, &e.packed, &e.offset});
    entries.push_back(std::move(e));
    at += total;
  }
  if (at != dir_limit) {
    s.archive_problem = "central directory size wrong";
    return s;
  }

  s.member_problems.resize(entries.size());
  std::vector<std::pair<uint64_t, uint64_t>> spans(entries.size());  // start, end
  std::set<std::string> names;
  for (size_t i = 0; i < entries.size(); ++i) {
    s.member_problems[i] = CheckLocal(file, entries[i], dir_offset, spans[i].second);
    spans[i].first = entries[i].offset;
    if (s.member_problems[i].empty() && !names.insert(entries[i].name).second)
      s.member_problems[i] = "name appears twice";
  }
  // Members sharing bytes: every one but the first at a place is refused.
  std::vector<size_t> order;
  for (size_t i = 0; i < entries.size(); ++i)
    if (s.member_problems[i].empty()) order.push_back(i);
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return spans[a] < spans[b]; });
  uint64_t covered = 0;
  for (size_t i : order) {
    if (spans[i].first < covered) s.member_problems[i] = "data shared with another member";
    else covered = spans[i].second;
  }
  return s;
}

}  // namespace

bool Structure::ok() const {
  if (!archive_problem.empty()) return false;
  for (const auto& problem : member_problems)
    if (!problem.empty()) return false;
  return true;
}

size_t FindEndRecord(std::span<const uint8_t> file) {
  size_t lowest = file.size() > kEndSize + kMaxComment ? file.size() - kEndSize - kMaxComment : 0;
  for (size_t at = file.size() >= kEndSize ? file.size() - kEndSize + 1 : 0; at-- > lowest;)
    if (Get(file, at, 4) == kEndSignature &&
        Has(file, at + kEndSize, Get(file, at + end::kCommentLength, 2)))
      return at;
  return std::string::npos;
}

Structure CheckStructure(const std::filesystem::path& archive) {
  Structure s;
  int fd = open(archive.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    if (fd >= 0) close(fd);
    s.archive_problem = "cannot read";
    return s;
  }
  size_t size = static_cast<size_t>(st.st_size);
  void* map = size ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
  close(fd);
  if (map == MAP_FAILED) {
    s.archive_problem = "no end record";
    return s;
  }
  s = Check({static_cast<const uint8_t*>(map), size});
  munmap(map, size);
  return s;
}

}  // namespace zipnav::ziplib
