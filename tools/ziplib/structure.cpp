#include "ziplib/structure.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <span>
#include <string_view>
#include <thread>

#include "platform/dos/result.h"
#include "ziplib/mapped_file.h"
#include "ziplib/thread_pool.h"
#include "ziplib/zip_format.h"

namespace zipnav::ziplib {

namespace {

using namespace zip;

// Faults in the pages of a large table at once: cheaper than one fault per page as it is
// first written. Only a hint: nothing changes where the kernel refuses.
void Populate(const void* data, size_t bytes) {
  const uintptr_t page = 4096, begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1),
                  end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

constexpr size_t kEntriesPerThread = 8192;
constexpr uint64_t kEntriesAhead = 1 << 20;
constexpr size_t kSliceEntries = 2048;


using Entry = DirectoryEntry;

// Extra-field blocks (id, length, data) filling the area; fewer than four bytes left at the
// end are alignment padding. A block running past the area is damage: what it holds (a
// ZIP64 size among them) cannot be read.
bool ExtraBlocksFit(std::span<const uint8_t> extra) {
  return WalkExtraBlocks(extra, [](uint16_t, std::span<const uint8_t>) { return true; }).has_value();
}

// Text libzip takes as ASCII: printable, tab and line ends.
bool Ascii(std::span<const uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](uint8_t b) { return (b > 31 && b < 128) || b == '\r' || b == '\n' || b == '\t'; });
}

// Extra blocks that fill the area exactly, none of them a Unicode path (which libzip puts in
// place of the name).
bool PlainExtra(std::span<const uint8_t> extra) {
  constexpr uint16_t kUnicodePathId = 0x7075;
  return WalkExtraBlocks(extra, [](uint16_t id, std::span<const uint8_t>) {
           return id != kUnicodePathId;
         }) == extra.size();
}

bool PlainMethod(uint16_t method) { return method == 0 || (method >= 1 && method <= 6) || method == 8; }

bool OneEndSignature(std::span<const uint8_t> file) {
  size_t lowest = file.size() > kEndSize + 0xFFFF ? file.size() - kEndSize - 0xFFFF : 0;
  size_t found = 0;
  for (size_t at = lowest; at + 4 <= file.size(); ++at)
    if (file[at] == 'P' && Get(file, at, 4) == kEndSignature) ++found;
  return found == 1;
}

// One disk, and each figure of the end record the one the directory has (or, before a ZIP64
// end record right ahead of its locator, saturated).
bool PlainEnd(std::span<const uint8_t> file, size_t end_at, uint64_t end64, uint64_t count, uint64_t dir_size,
              uint64_t dir_offset) {
  auto agrees = [&](size_t at, int width, uint64_t value) {
    const uint64_t field = Get(file, at, width);
    return field == value || (end64 && field == (uint64_t{1} << (8 * width)) - 1);
  };
  if (!agrees(end_at + end::kDisk, 2, 0) || !agrees(end_at + end::kDirectoryDisk, 2, 0) ||
      !agrees(end_at + end::kDiskCount, 2, count) || !agrees(end_at + end::kCount, 2, count) ||
      !agrees(end_at + end::kDirectorySize, 4, dir_size) || !agrees(end_at + end::kDirectoryOffset, 4, dir_offset))
    return false;
  if (!end64) return true;
  const size_t locator = end_at - kLocator64Size;
  return Get(file, locator + locator64::kDisk, 4) == 0 && Get(file, locator + locator64::kDiskTotal, 4) <= 1 &&
         end64 + kEnd64Size == locator && Get(file, end64 + end64::kRecordSize, 8) == kEnd64Size - 12 &&
         Get(file, end64 + end64::kDisk, 4) == 0 && Get(file, end64 + end64::kDirectoryDisk, 4) == 0 &&
         Get(file, end64 + end64::kDiskCount, 8) == count;
}

size_t CentralLength(std::span<const uint8_t> file, size_t at) {
  return kCentralSize + Get(file, at + central::kNameLength, 2) + Get(file, at + central::kExtraLength, 2) +
         Get(file, at + central::kCommentLength, 2);
}

}  // namespace

bool ReadCentralEntry(std::span<const uint8_t> file, size_t at, DirectoryEntry& e) {
  e.flags = static_cast<uint16_t>(Get(file, at + central::kFlags, 2));
  e.method = static_cast<uint16_t>(Get(file, at + central::kMethod, 2));
  e.crc = static_cast<uint32_t>(Get(file, at + central::kCrc, 4));
  e.packed = Get(file, at + central::kPacked, 4);
  e.size = Get(file, at + central::kSize, 4);
  const size_t name_length = Get(file, at + central::kNameLength, 2),
               extra_length = Get(file, at + central::kExtraLength, 2),
               comment_length = Get(file, at + central::kCommentLength, 2);
  e.offset = Get(file, at + central::kOffset, 4);
  e.dos_time = static_cast<uint16_t>(Get(file, at + central::kTime, 2));
  e.dos_date = static_cast<uint16_t>(Get(file, at + central::kDate, 2));
  e.made_by = static_cast<uint16_t>(Get(file, at + central::kMadeBy, 2));
  e.external = static_cast<uint32_t>(Get(file, at + central::kExternal, 4));
  const auto name = file.subspan(at + kCentralSize, name_length);
  const auto extra = file.subspan(at + kCentralSize + name_length, extra_length);
  const auto comment = file.subspan(at + kCentralSize + name_length + extra_length, comment_length);
  e.name.assign(name.begin(), name.end());
  e.utf8 = (e.flags & kUtf8Flag) || Ascii(name);
  const bool plain = PlainMethod(e.method) && PlainExtra(extra) &&
                     std::find(name.begin(), name.end(), 0) == name.end() &&
                     (!(e.flags & kUtf8Flag) || (Ascii(name) && Ascii(comment))) && Get(file, at + central::kDisk, 2) == 0 &&
                     e.size != kSaturated32 && e.packed != kSaturated32 && e.offset != kSaturated32;
  ApplyZip64(extra, {&e.size, &e.packed, &e.offset});
  return plain;
}

namespace {

dos::Result<void> CheckLocal(std::span<const uint8_t> file, Entry& e, uint64_t directory) {
  if (!Has(file, e.offset, kLocalSize) || Get(file, e.offset, 4) != kLocalSignature)
    return dos::Failure{"local header missing"};
  size_t name_length = Get(file, e.offset + local::kNameLength, 2);
  size_t extra_length = Get(file, e.offset + local::kExtraLength, 2);
  uint64_t data = e.offset + kLocalSize + name_length + extra_length;
  if (!Has(file, e.offset + kLocalSize, name_length + extra_length))
    return dos::Failure{"local header cut short"};
  if (std::string_view(reinterpret_cast<const char*>(&file[e.offset + kLocalSize]), name_length) != e.name)
    return dos::Failure{"local header names another file"};
  if (Get(file, e.offset + local::kMethod, 2) != e.method) return dos::Failure{"methods differ"};
  if (!ExtraBlocksFit(file.subspan(e.offset + kLocalSize + name_length, extra_length)))
    return dos::Failure{"local extra field damaged"};
  if (!(e.flags & kDescriptorFlag)) {
    uint64_t packed = Get(file, e.offset + local::kPacked, 4),
             size = Get(file, e.offset + local::kSize, 4);
    ApplyZip64(file.subspan(e.offset + kLocalSize + name_length, extra_length), {&size, &packed});
    if (Get(file, e.offset + local::kCrc, 4) != e.crc) return dos::Failure{"CRCs differ"};
    if (packed != e.packed || size != e.size) return dos::Failure{"sizes differ"};
  }
  if (data > directory || e.packed > directory - data)
    return dos::Failure{"data runs into the directory"};
  e.data = data;
  return {};
}

// Names seen so far, in open addressing, each slot with its name's hash: a node-based set
// cost more than all the other checks of a directory of many small members, and a name is
// compared only when the hashes agree.
class NameTable {
 public:
  // Room for count names at under three quarters' load, so that a probe ends soon and always
  // at a free slot.
  NameTable(const std::vector<Entry>& entries, size_t count) : entries_(entries) {
    size_t size = 16;
    while (size < count + count / 2) size *= 2;
    slots_.resize(size);
  }
  // False when an entry inserted before has the same name.
  bool Insert(size_t index, uint32_t hash) {
    for (size_t at = hash & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
      Slot& slot = slots_[at];
      if (slot.index == 0) {
        slot = {static_cast<uint32_t>(index + 1), hash};
        return true;
      }
      if (slot.hash == hash && entries_[slot.index - 1].name == entries_[index].name) return false;
    }
  }

 private:
  struct Slot {
    uint32_t index = 0;  // index + 1, 0 when free (a directory of 2^32 entries is never held)
    uint32_t hash = 0;
  };
  const std::vector<Entry>& entries_;
  std::vector<Slot> slots_;
};

uint32_t NameHash(const std::string& name) {
  const size_t hash = std::hash<std::string_view>{}(name);
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

size_t Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

// Threads for a directory of count entries: one per kEntriesPerThread, up to one per core.
size_t PartsFor(size_t count) { return std::clamp<size_t>(count / kEntriesPerThread, 1, Cores()); }

// Runs work(part) for every part, on the shared workers (up to one per core) but the first,
// which runs on the caller.
template <typename Work>
void RunParts(size_t parts, const Work& work) {
  if (parts == 1) return work(0);
  ThreadPool& pool = SharedPool();
  pool.Grow(static_cast<unsigned>(std::min(parts, Cores()) - 1));
  try {
    for (size_t part = 1; part < parts; ++part) pool.Submit([&work, part] { work(part); });
    work(0);
  } catch (...) {
    pool.Wait();  // the parts use what the caller holds
    throw;
  }
  pool.Wait();
}

}  // namespace

dos::Result<DirectoryPlace> LocateDirectory(std::span<const uint8_t> file) {
  const size_t end_at = FindEndRecord(file);
  if (end_at == std::string::npos) return dos::Failure{"no end record"};
  uint64_t count = Get(file, end_at + end::kCount, 2),
           dir_size = Get(file, end_at + end::kDirectorySize, 4),
           dir_offset = Get(file, end_at + end::kDirectoryOffset, 4);
  uint64_t dir_limit = end_at;
  bool has_locator =
      end_at >= kLocator64Size && Get(file, end_at - kLocator64Size, 4) == kLocator64Signature;
  // Without a locator the fields stand as they are: 65,535 members fill the 16-bit count
  // exactly and need no ZIP64 records; a false value fails the placement check below.
  if (has_locator) {
    uint64_t end64 = Get(file, end_at - kLocator64Size + locator64::kEnd64Offset, 8);
    if (!Has(file, end64, kEnd64Size) || Get(file, end64, 4) != kEnd64Signature)
      return dos::Failure{"ZIP64 end record missing"};
    count = Get(file, end64 + end64::kCount, 8);
    dir_size = Get(file, end64 + end64::kDirectorySize, 8);
    dir_offset = Get(file, end64 + end64::kDirectoryOffset, 8);
    dir_limit = end64;
  }
  if (dir_offset > dir_limit || dir_size != dir_limit - dir_offset)
    return dos::Failure{"central directory misplaced"};
  const bool plain = end_at + kEndSize + Get(file, end_at + end::kCommentLength, 2) == file.size() &&
                     OneEndSignature(file) &&
                     PlainEnd(file, end_at, has_locator ? dir_limit : 0, count, dir_size, dir_offset);
  return DirectoryPlace{end_at, dir_offset, dir_limit, count, plain};
}

size_t CentralEntryEnd(std::span<const uint8_t> file, size_t at, uint64_t limit) {
  if (!Has(file, at, kCentralSize) || at + kCentralSize > limit || Get(file, at, 4) != kCentralSignature ||
      at + CentralLength(file, at) > limit)
    return 0;
  return at + CentralLength(file, at);
}

namespace {

Structure Check(std::span<const uint8_t> file) {
  Structure s;
  const dos::Result<DirectoryPlace> place = LocateDirectory(file);
  if (!place) {
    s.archive_problem = place.message();
    return s;
  }
  const uint64_t count = place->count, dir_offset = place->offset, dir_limit = place->limit;
  // Where each entry starts (kept in its offset until the entry is read), in one quick pass
  // while other threads make the tables and fault in the pages the entries will fill, as long
  // as the directory reads; then the entries, read on a few threads when there are many.
  std::vector<Entry>& entries = s.entries;
  // Room made ahead for as many entries as the directory can hold, up to kEntriesAhead: a
  // damaged directory claims any size, and a bigger one grows as it reads (its pages are
  // then not faulted in ahead, as the room moves).
  const uint64_t can_hold = std::min<uint64_t>(count, (dir_limit - dir_offset) / kCentralSize);
  const size_t most = std::min(can_hold, kEntriesAhead);
  entries.reserve(most);
  // Each helper takes spans of 2 MiB, what one page table maps: two faulting in pages under
  // one table wait for each other.
  constexpr size_t kTableSpan = 2 << 20;
  const size_t parts = PartsFor(most), storage_bytes = most == can_hold ? most * sizeof(Entry) : 0,
               share = (storage_bytes / std::max<size_t>(parts - 1, 1) / kTableSpan + 1) * kTableSpan;
  const char* const storage = reinterpret_cast<const char*>(entries.data());
  std::vector<uint32_t> hashes;
  std::vector<char> sound;  // apart from the problems: few bytes to scan
  std::atomic<bool> walk_failed = false;
  std::string_view walk_problem;  // set by the walk, read once the parts are done
  RunParts(parts, [&](size_t part) {
    if (part > 0) {
      if (part == 1) {
        s.member_problems.resize(most);
        hashes.resize(most);
        sound.resize(most);
      }
      constexpr size_t kPiece = 256 << 10;
      for (size_t from = (part - 1) * share, end = std::min(from + share, storage_bytes);
           from < end && !walk_failed.load(std::memory_order_relaxed); from += kPiece)
        Populate(storage + from, std::min(kPiece, end - from));
      return;
    }
    size_t at = dir_offset;
    for (uint64_t i = 0; i < count; ++i) {
      const size_t next = CentralEntryEnd(file, at, dir_limit);
      if (!next) {
        walk_problem = "central directory damaged";
        break;
      }
      entries.emplace_back().offset = at;
      at = next;
    }
    if (walk_problem.empty() && at != dir_limit) walk_problem = "central directory size wrong";
    walk_failed = !walk_problem.empty();
  });
  if (!walk_problem.empty()) {
    s.archive_problem = walk_problem;
    s.entries.clear();
    s.member_problems.clear();
    return s;
  }
  s.member_problems.resize(entries.size());
  hashes.resize(entries.size());
  sound.resize(entries.size());
  // Each entry and its local header, apart from the others, in small slices that the workers
  // take as they come free (one held up by a busy machine then holds up little); then the
  // names, each thread taking those whose hashes fall to it, in the directory's order.
  const size_t slices = std::max<size_t>(parts, (entries.size() + kSliceEntries - 1) / kSliceEntries),
               slice = (entries.size() + slices - 1) / slices;
  std::vector<char> plain_parts(slices, 1);
  RunParts(slices, [&](size_t part) {
    for (size_t i = part * slice; i < std::min(entries.size(), (part + 1) * slice); ++i) {
      if (!ReadCentralEntry(file, entries[i].offset, entries[i])) plain_parts[part] = 0;
      if (const dos::Result<void> local = CheckLocal(file, entries[i], dir_offset); !local)
        s.member_problems[i] = local.message();
      else sound[i] = 1;
      hashes[i] = NameHash(entries[i].name);
    }
  });
  s.plain = place->plain && std::all_of(plain_parts.begin(), plain_parts.end(), [](char p) { return p; });
  // The high bits of a hash choose its part, the low ones its slot.
  auto part_of = [parts](uint32_t hash) { return static_cast<size_t>((uint64_t{hash} * parts) >> 32); };
  RunParts(parts, [&](size_t part) {
    const size_t mine = static_cast<size_t>(
        std::count_if(hashes.begin(), hashes.end(), [&](uint32_t hash) { return part_of(hash) == part; }));
    NameTable names(entries, mine);
    for (size_t i = 0; i < entries.size(); ++i)
      if (part_of(hashes[i]) == part && sound[i] && !names.Insert(i, hashes[i])) {
        s.member_problems[i] = "name appears twice";
        sound[i] = 0;
      }
  });
  // Members sharing bytes: every one but the first at a place is refused.
  std::vector<size_t> order;
  order.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
    if (sound[i]) order.push_back(i);
  auto span_of = [&](size_t i) { return std::pair(entries[i].offset, entries[i].data + entries[i].packed); };
  auto by_span = [&](size_t a, size_t b) { return span_of(a) < span_of(b); };
  if (!std::is_sorted(order.begin(), order.end(), by_span)) std::sort(order.begin(), order.end(), by_span);
  uint64_t covered = 0;
  for (size_t i : order) {
    if (entries[i].offset < covered) s.member_problems[i] = "data shared with another member";
    else covered = span_of(i).second;
  }
  return s;
}

}  // namespace

void CompareWithLibzip(Structure& structure, size_t libzip_members) {
  if (structure.archive_problem.empty() && structure.member_problems.size() != libzip_members)
    structure.archive_problem = "central directory damaged";
}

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
  const MappedFile file(archive);
  if (!file.opened()) {
    Structure s;
    s.archive_problem = "cannot read";
    return s;
  }
  if (file.bytes().empty()) {
    Structure s;
    s.archive_problem = "no end record";
    return s;
  }
  Structure structure = Check(file.bytes());
  if (!file.intact()) {
    Structure cut;
    cut.archive_problem = kCutShort;
    return cut;
  }
  return structure;
}

}  // namespace zipnav::ziplib
