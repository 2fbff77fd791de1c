/*
 * Updates a zip archive in its own file in three calls that must come in order. Plan reads the end
 * records and the central directory once and settles which entries are replaced and how many
 * leading bytes stay. WriteExcerpt copies the replaced members into a small archive, which the
 * caller changes before handing it to Apply. Apply cuts that excerpt back into records and central
 * entries, and BuildTail lays them out for a given file position, once past the old end and once
 * for the final place. Plan's results are only read afterwards, so the later calls hold only while
 * the target stays as Plan saw it. When the appended bytes would hide the old end record,
 * CopyWhole builds a new file and renames it over the target.
 */
#include "ziplib/in_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>
#include <span>

#include "platform/dos/host_file.h"
#include "ziplib/name_index.h"
#include "ziplib/names.h"
#include "ziplib/structure.h"
#include "ziplib/zip_format.h"

namespace zipnav::ziplib {

namespace fs = std::filesystem;
using namespace zip;
using dos::Failure;
using dos::HostFailure;
using dos::HostFile;
using dos::ReadAllAt;
using dos::WriteAllAt;

namespace {

// A replaced member is copied into the excerpt; a bigger one takes the copying path.
constexpr uint64_t kExcerptLimit = uint64_t{16} << 20;
// What replaced members may leave unnamed in the middle of the archive; more is copied away.
constexpr uint64_t kDeadSpaceLimit = uint64_t{64} << 10;
// Until the new end record is written, the old one must stay where readers look for it:
// among the last 64 KiB of the file. What is appended before then (the new members and the
// whole new directory) must fit there.
constexpr uint64_t kReach = kMaxComment;

// Borrows the string's storage without a bounds check: the pointer is valid only until the string
// is resized, and the caller must know that enough bytes follow at.
const uint8_t* Bytes(const std::string& s, size_t at = 0) {
  return reinterpret_cast<const uint8_t*>(s.data()) + at;
}
std::span<const uint8_t> Span(const std::string& s) { return {Bytes(s), s.size()}; }

// Takes 64 bits so that sizes and counts can be passed without a cast; a value that may be too
// large for the field has to be capped or refused by the caller first.
void Append16(std::string& out, uint64_t v) {
  uint8_t b[2];
  Put16(b, v);
  out.append(reinterpret_cast<char*>(b), 2);
}
void Append32(std::string& out, uint64_t v) {
  uint8_t b[4];
  Put32(b, v);
  out.append(reinterpret_cast<char*>(b), 4);
}
void Append64(std::string& out, uint64_t v) {
  uint8_t b[8];
  Put64(b, v);
  out.append(reinterpret_cast<char*>(b), 8);
}
// Overwrites bytes that must already exist and leaves the length alone, so positions worked out
// earlier in the same string still hold.
void Set16(std::string& s, size_t at, uint64_t v) { Put16(reinterpret_cast<uint8_t*>(&s[at]), v); }
void Set32(std::string& s, size_t at, uint64_t v) { Put32(reinterpret_cast<uint8_t*>(&s[at]), v); }

// The extra field without its ZIP64 block; nullopt when its blocks do not fill it.
std::optional<std::string> WithoutZip64(std::string_view extra) {
  // Rebuilds the field block by block, id and length included. With a 20-byte ZIP64 block and a
  // 9-byte block of another kind, 9 bytes come back.
  std::string kept;
  const std::span<const uint8_t> area(reinterpret_cast<const uint8_t*>(extra.data()), extra.size());
  const auto end = WalkExtraBlocks(area, [&](uint16_t id, std::span<const uint8_t> data) {
    if (id != kZip64ExtraId) {
      Append16(kept, id);
      Append16(kept, data.size());
      kept.append(reinterpret_cast<const char*>(data.data()), data.size());
    }
    return true;
  });
  if (end != extra.size()) return std::nullopt;
  return kept;
}

// One central entry of a directory held in memory, with its ZIP64 values applied.
struct Central {
  // The whole entry: fixed part, name, extra field and comment, so adding it to the entry's
  // position gives the next one.
  size_t length = 0;
  uint16_t flags = 0;
  uint64_t local = 0, packed = 0, size = 0, disk = 0;
  // Tells that a ZIP64 block was present, whether or not a value was taken from it; Apply refuses
  // such entries in the excerpt.
  bool zip64_block = false;
};

std::optional<Central> ReadCentral(const std::string& directory, size_t at) {
  // The fixed part must fit before its length fields can be read; the check further down then
  // covers the variable parts those lengths announce.
  if (at + kCentralSize > directory.size() || Get32(Bytes(directory, at)) != kCentralSignature)
    return std::nullopt;
  const uint8_t* e = Bytes(directory, at);
  Central c;
  const size_t name = Get16(e + central::kNameLength), extra = Get16(e + central::kExtraLength);
  c.length = kCentralSize + name + extra + Get16(e + central::kCommentLength);
  if (at + c.length > directory.size()) return std::nullopt;
  c.flags = Get16(e + central::kFlags);
  c.packed = Get32(e + central::kPacked);
  c.size = Get32(e + central::kSize);
  c.local = Get32(e + central::kOffset);
  c.disk = Get16(e + central::kDisk);
  std::span<const uint8_t> extras{e + kCentralSize + name, extra};
  auto stripped = WithoutZip64({reinterpret_cast<const char*>(extras.data()), extras.size()});
  if (!stripped) return std::nullopt;
  // A removed block takes at least its 4-byte id and length with it, so a changed size is proof
  // that there was one.
  c.zip64_block = stripped->size() != extra;
  // The order matters: a ZIP64 block stores the original size, the packed size and the offset in
  // this sequence, and holds only those whose plain field is saturated.
  ApplyZip64(extras, {&c.size, &c.packed, &c.local});
  return c;
}

// The end records at the very end of a file of this size: where the directory lies, how many
// entries it holds, the comment, and whether ZIP64 records came before the end record.
struct Ends {
  uint64_t directory = 0, directory_size = 0, count = 0;
  std::string comment;
  bool zip64 = false;
  // Used when an archive without ZIP64 records grows into needing them: 45 stands for version 4.5
  // of the format, which introduced them. Otherwise ReadEnds puts the archive's own values here.
  uint16_t zip64_made_by = 45, zip64_version = 45;
};

std::optional<Ends> ReadEnds(int fd, uint64_t file_size) {
  // The longest stretch that can hold the end record and its comment; a shorter file is read
  // whole, which also keeps the offset below from wrapping.
  const size_t tail_size =
      static_cast<size_t>(std::min<uint64_t>(file_size, kEndSize + kMaxComment));
  std::string tail(tail_size, '\0');
  if (!ReadAllAt(fd, tail.data(), tail_size, file_size - tail_size)) return std::nullopt;
  const std::optional<size_t> found = EndRecordEndingTail(Span(tail));
  if (!found) return std::nullopt;
  const uint8_t* r = Bytes(tail, *found);
  const uint64_t end_at = file_size - tail_size + *found;
  // Only a single-disk archive is accepted: both disk numbers are zero and this disk's count
  // equals the total.
  if (Get16(r + end::kDisk) != 0 || Get16(r + end::kDirectoryDisk) != 0 ||
      Get16(r + end::kDiskCount) != Get16(r + end::kCount))
    return std::nullopt;
  Ends ends;
  ends.count = Get16(r + end::kCount);
  ends.comment = tail.substr(*found + kEndSize);
  ends.directory_size = Get32(r + end::kDirectorySize);
  ends.directory = Get32(r + end::kDirectoryOffset);
  // Where the directory has to stop: at the end record, or at the ZIP64 record when one is found
  // below.
  uint64_t directory_end = end_at;
  uint8_t locator[kLocator64Size];
  if (end_at >= kLocator64Size && ReadAllAt(fd, locator, kLocator64Size, end_at - kLocator64Size) &&
      Get32(locator) == kLocator64Signature) {
    uint8_t record[kEnd64Size];
    const uint64_t at = Get64(locator + locator64::kEnd64Offset);
    // The ZIP64 record must sit directly before its locator and have its basic length; the stored
    // size leaves out the 12 bytes of the signature and of the size field itself. A record with
    // extra data is refused, since BuildTail could not write it again.
    if (Get32(locator + locator64::kDisk) != 0 || Get32(locator + locator64::kDiskTotal) != 1 ||
        at + kEnd64Size != end_at - kLocator64Size || !ReadAllAt(fd, record, kEnd64Size, at) ||
        Get32(record) != kEnd64Signature || Get64(record + end64::kRecordSize) != kEnd64Size - 12 ||
        Get32(record + end64::kDisk) != 0 || Get32(record + end64::kDirectoryDisk) != 0 ||
        Get64(record + end64::kDiskCount) != Get64(record + end64::kCount))
      return std::nullopt;
    ends.zip64 = true;
    ends.zip64_made_by = Get16(record + end64::kMadeBy);
    ends.zip64_version = Get16(record + end64::kVersion);
    ends.count = Get64(record + end64::kCount);
    ends.directory_size = Get64(record + end64::kDirectorySize);
    ends.directory = Get64(record + end64::kDirectoryOffset);
    directory_end = at;
  } else if (ends.count == kSaturated16 || ends.directory_size == kSaturated32 ||
             ends.directory == kSaturated32) {
    // A saturated field says that the real value is in a ZIP64 record, and there is none to take
    // it from.
    return std::nullopt;
  }
  // The directory must reach exactly to the end records. With offset 1000 and size 200 they have
  // to begin at 1200; 500 bytes put in front without adjusting offsets would move them to 1700,
  // and 700 is not 200. The first comparison keeps the subtraction from wrapping.
  if (ends.directory > directory_end || ends.directory_size != directory_end - ends.directory)
    return std::nullopt;
  return ends;
}

}  // namespace

struct InPlaceUpdate::Tail {
  std::string bytes;
  // The split lets Apply make everything before it durable first and write the end record on its
  // own.
  size_t body = 0;  // before the end record and comment
};

std::unique_ptr<InPlaceUpdate> InPlaceUpdate::Plan(const fs::path& target,
                                                   const std::vector<std::string>& names) {
  // A file with other names, or reached through a link, is replaced by a copy today: those
  // other names keep the old archive.
  struct stat st {};
  // lstat looks at the link itself, so a symbolic link fails the regular file test instead of
  // leading to its target.
  if (names.empty() || lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1)
    return nullptr;
  std::set<std::string> folded;
  // Names that differ but fold to the same key would compete for one entry, so the second one ends
  // the plan.
  for (const auto& name : names)
    if (!folded.insert(NameIndex::Folded(name)).second) return nullptr;
  HostFile file(open(target.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return nullptr;
  auto plan = std::unique_ptr<InPlaceUpdate>(new InPlaceUpdate);
  plan->target_ = target;
  plan->file_size_ = static_cast<uint64_t>(st.st_size);
  auto ends = ReadEnds(file.get(), plan->file_size_);
  // An early refusal that also bounds the directory read into memory below. Apply measures the
  // bytes really appended, new members included.
  if (!ends || ends->directory_size + ends->comment.size() > kReach) return nullptr;
  plan->zip64_ = ends->zip64;
  plan->comment_ = ends->comment;
  plan->zip64_made_by_ = ends->zip64_made_by;
  plan->zip64_version_ = ends->zip64_version;
  plan->directory_.resize(ends->directory_size);
  if (!ReadAllAt(file.get(), plan->directory_.data(), plan->directory_.size(), ends->directory))
    return nullptr;

  std::vector<std::pair<zip_uint64_t, std::string>> host_names;
  uint64_t first_local = ends->directory;
  size_t at = 0;
  for (uint64_t i = 0; i < ends->count; ++i) {
    auto c = ReadCentral(plan->directory_, at);
    // A member must start before the directory; the distances taken below between members and the
    // directory rely on it.
    if (!c || c->disk != 0 || (c->flags & kMaskedDirectoryFlag) || c->local >= ends->directory)
      return nullptr;
    const uint8_t* e = Bytes(plan->directory_, at);
    StoredName stored{std::string(reinterpret_cast<const char*>(e + kCentralSize),
                                  Get16(e + central::kNameLength)),
                      (c->flags & kUtf8Flag) != 0};
    host_names.emplace_back(i, HostName(stored));
    // The position in entries_ is the entry's number in the directory, the same number given to
    // the name index and kept in replaced_.
    plan->entries_.push_back({at, c->length, c->local, c->packed, c->size});
    first_local = std::min(first_local, c->local);
    at += c->length;
  }
  // Offsets that do not lead to a local header (a self-extractor's code put before the
  // archive without adjusting them) are left to the copy.
  uint8_t signature[4];
  // The entries must use up the directory to its last byte. One header is probed, at the lowest
  // offset: when all offsets are shifted by the same amount, this one misses too.
  if (at != plan->directory_.size() ||
      (!plan->entries_.empty() &&
       (!ReadAllAt(file.get(), signature, 4, first_local) || Get32(signature) != kLocalSignature)))
    return nullptr;

  NameIndex index(host_names);
  // A name that matches no entry adds nothing to replaced_; its member is simply an extra one in
  // the changed excerpt.
  for (const auto& name : names)
    if (auto taken = index.Take(name)) plan->replaced_.push_back(*taken);
  // Ascending order is needed by the binary search below and by BuildTail, which pairs these
  // numbers with the excerpt's entries one after another.
  std::sort(plan->replaced_.begin(), plan->replaced_.end());
  for (size_t i : plan->replaced_) {
    const Entry& e = plan->entries_[i];
    // The packed bytes are held in memory, and the excerpt's entries carry both sizes in plain
    // 32-bit fields.
    if (e.packed > kExcerptLimit || e.size > UINT32_MAX) return nullptr;
  }

  // The members from the last data that stays onward are all replaced: their place is
  // reused. Otherwise everything up to the directory stays.
  std::vector<size_t> by_place(plan->entries_.size());
  // The directory may list members in another order than their data lies in, so the places are
  // sorted separately.
  for (size_t i = 0; i < by_place.size(); ++i) by_place[i] = i;
  std::sort(by_place.begin(), by_place.end(),
            [&](size_t a, size_t b) { return plan->entries_[a].local < plan->entries_[b].local; });
  plan->keep_ = ends->directory;
  auto replaced = [&](size_t i) {
    return std::binary_search(plan->replaced_.begin(), plan->replaced_.end(), i);
  };
  size_t reused = by_place.size();
  // Walks back from the last member while each is replaced. With members at 0, 100 and 300 and the
  // directory at 450, replacing the third gives keep_ 300, replacing the last two gives 100, and
  // replacing only the second leaves it at 450.
  while (reused > 0 && replaced(by_place[reused - 1]))
    plan->keep_ = plan->entries_[by_place[--reused]].local;
  // The members replaced before that stay as dead space: as much as a description or two.
  uint64_t dead = 0;
  // A replaced member's space runs to the start of the next one, so headers, descriptors and gaps
  // count too. In the example above, replacing only the second leaves 300 - 100 = 200 dead bytes.
  for (size_t i = 0; i < reused; ++i)
    if (replaced(by_place[i]))
      dead += (i + 1 < by_place.size() ? plan->entries_[by_place[i + 1]].local : ends->directory) -
              plan->entries_[by_place[i]].local;
  if (dead > kDeadSpaceLimit) return nullptr;
  return plan;
}

// Records are laid from offset 0 in the order of replaced_, followed by their entries and an end
// record. With nothing replaced the result is an empty archive that still carries the comment.
dos::Result<void> InPlaceUpdate::WriteExcerpt(const fs::path& path) const {
  HostFile source(open(target_.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source) return HostFailure("cannot open " + target_.string());
  std::string records, centrals;
  for (size_t i : replaced_) {
    const Entry& e = entries_[i];
    std::string header(kLocalSize, '\0');
    if (!ReadAllAt(source.get(), header.data(), kLocalSize, e.local) ||
        Get32(Bytes(header)) != kLocalSignature)
      return Failure{"local header missing"};
    // The local header has its own name and extra lengths, which can differ from the central
    // entry's, so they are read from here.
    const size_t rest =
        Get16(Bytes(header, local::kNameLength)) + Get16(Bytes(header, local::kExtraLength));
    // The packed size comes from the directory, as the local header may hold zero when a data
    // descriptor follows. The record stops at the packed data, without that descriptor.
    std::string record = header + std::string(rest + e.packed, '\0');
    if (!ReadAllAt(source.get(), record.data() + kLocalSize, rest + e.packed, e.local + kLocalSize))
      return HostFailure("cannot read " + target_.string());
    // The entry as it is, but with its sizes and offset in the plain fields.
    std::string entry = directory_.substr(e.at, e.length);
    const size_t name = Get16(Bytes(entry, central::kNameLength));
    const size_t extra = Get16(Bytes(entry, central::kExtraLength));
    // Holds a value here: Plan ran the same bytes through ReadCentral, which rejects an extra
    // field that cannot be walked.
    std::string kept = *WithoutZip64(std::string_view(entry).substr(kCentralSize + name, extra));
    entry.replace(kCentralSize + name, extra, kept);
    Set16(entry, central::kExtraLength, kept.size());
    Set32(entry, central::kPacked, e.packed);
    Set32(entry, central::kSize, e.size);
    // The record is appended only afterwards, so the size so far is its offset: after a first
    // record of 130 bytes the second is at 130.
    Set32(entry, central::kOffset, records.size());
    records += record;
    centrals += entry;
  }
  std::string end(kEndSize, '\0');
  Set32(end, 0, kEndSignature);
  Set16(end, end::kDiskCount, replaced_.size());
  Set16(end, end::kCount, replaced_.size());
  Set32(end, end::kDirectorySize, centrals.size());
  Set32(end, end::kDirectoryOffset, records.size());
  Set16(end, end::kCommentLength, comment_.size());
  end += comment_;
  // The path must be new: O_EXCL turns an existing file into an error, and the mode keeps the copy
  // private to its owner.
  HostFile out(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out) return HostFailure("cannot create " + path.string());
  if (!WriteAllAt(out.get(), records + centrals + end, 0))
    return HostFailure("cannot write " + path.string());
  return {};
}

// Base is the file position where the bytes will be written; all offsets depend on it. The first
// replaced_.size() records and centrals take the places of the replaced entries in order, and the
// rest are additions.
InPlaceUpdate::Tail InPlaceUpdate::BuildTail(uint64_t base, const std::vector<std::string>& records,
                                             const std::vector<std::string>& centrals,
                                             const std::string& comment) const {
  Tail tail;
  std::string& out = tail.bytes;
  std::vector<uint64_t> offsets;
  for (const auto& record : records) {
    offsets.push_back(base + out.size());
    out += record;
  }
  // An entry of the excerpt, at its place in the archive.
  auto placed = [&](size_t i) {
    std::string entry = centrals[i];
    // Strictly below, because the saturated value itself means that the offset is in a ZIP64
    // block.
    if (offsets[i] < kSaturated32) {
      Set32(entry, central::kOffset, offsets[i]);
      return entry;
    }
    Set32(entry, central::kOffset, kSaturated32);
    const size_t extra_end = kCentralSize + Get16(Bytes(entry, central::kNameLength)) +
                             Get16(Bytes(entry, central::kExtraLength));
    // Holds the offset alone, as the sizes stay in their plain fields. Apply accepted no entry
    // with such a block, so this is the only one. It takes 12 bytes: an extra length of 9 becomes
    // 21.
    std::string block;
    Append16(block, kZip64ExtraId);
    Append16(block, 8);
    Append64(block, offsets[i]);
    entry.insert(extra_end, block);
    Set16(entry, central::kExtraLength, Get16(Bytes(entry, central::kExtraLength)) + block.size());
    Set16(entry, central::kVersion, std::max<uint16_t>(Get16(Bytes(entry, central::kVersion)), 45));
    return entry;
  };
  const uint64_t directory = base + out.size();
  size_t next = 0;
  // Kept entries are copied byte for byte, since their members do not move. With five entries, 1
  // and 3 replaced and three in the excerpt, the order is old 0, new 0, old 2, new 1, old 4, new
  // 2, and the count is 5 + 3 - 2 = 6.
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (next < replaced_.size() && replaced_[next] == i)
      out += placed(next++);
    else
      out.append(directory_, entries_[i].at, entries_[i].length);
  }
  for (size_t i = replaced_.size(); i < centrals.size(); ++i) out += placed(i);
  const uint64_t directory_size = base + out.size() - directory;
  const uint64_t count = entries_.size() + centrals.size() - replaced_.size();
  // An archive that had ZIP64 records keeps them even if all values would fit; otherwise they
  // appear once a value reaches its field's saturated mark.
  if (zip64_ || count >= kSaturated16 || directory_size >= kSaturated32 ||
      directory >= kSaturated32) {
    const uint64_t end64 = base + out.size();
    Append32(out, kEnd64Signature);
    Append64(out, kEnd64Size - 12);
    Append16(out, zip64_made_by_);
    Append16(out, zip64_version_);
    Append32(out, 0);
    Append32(out, 0);
    Append64(out, count);
    Append64(out, count);
    Append64(out, directory_size);
    Append64(out, directory);
    Append32(out, kLocator64Signature);
    Append32(out, 0);
    Append64(out, end64);
    Append32(out, 1);
  }
  tail.body = out.size();
  Append32(out, kEndSignature);
  Append16(out, 0);
  Append16(out, 0);
  // Capped values send readers to the ZIP64 record written above, which is present whenever one of
  // these caps takes effect.
  Append16(out, std::min<uint64_t>(count, kSaturated16));
  Append16(out, std::min<uint64_t>(count, kSaturated16));
  Append32(out, std::min<uint64_t>(directory_size, kSaturated32));
  Append32(out, std::min<uint64_t>(directory, kSaturated32));
  Append16(out, comment.size());
  out += comment;
  return tail;
}

// Checks the whole excerpt before the target is opened for writing, so an excerpt that is refused
// changes nothing.
dos::Result<void> InPlaceUpdate::Apply(const fs::path& excerpt, const std::string& comment,
                                 const std::function<void()>& after_each_step) const {
  if (comment.size() > kMaxComment) return Failure{"comment longer than 65535 bytes"};
  std::string changed;
  {
    HostFile in(open(excerpt.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!in || fstat(in.get(), &st) != 0) return HostFailure("cannot open " + excerpt.string());
    changed.resize(static_cast<size_t>(st.st_size));
    if (!ReadAllAt(in.get(), changed.data(), changed.size(), 0))
      return HostFailure("cannot read " + excerpt.string());
  }
  // libzip writes the small excerpt plainly: 32-bit records, no data descriptors.
  const size_t end_at = FindEndRecord(Span(changed));
  if (end_at == std::string::npos) return Failure{"the new members were not written"};
  const uint8_t* r = Bytes(changed, end_at);
  const size_t count = Get16(r + end::kCount);
  size_t at = Get32(r + end::kDirectoryOffset);
  // The start is capped because substr throws when it lies past the end; an empty directory then
  // fails at its first entry.
  const std::string excerpt_directory =
      changed.substr(std::min(at, changed.size()), Get32(r + end::kDirectorySize));
  std::vector<std::string> records, centrals;
  at = 0;
  for (size_t i = 0; i < count; ++i) {
    auto c = ReadCentral(excerpt_directory, at);
    // BuildTail relies on plain entries, and the fixed header must lie within the excerpt before
    // its lengths are read below.
    if (!c || c->zip64_block || (c->flags & kDescriptorFlag) ||
        c->local + kLocalSize > changed.size())
      return Failure{"the new members were written in an unexpected form"};
    const uint8_t* h = Bytes(changed, c->local);
    const uint64_t length =
        kLocalSize + Get16(h + local::kNameLength) + Get16(h + local::kExtraLength) + c->packed;
    if (Get32(h) != kLocalSignature || c->local + length > changed.size())
      return Failure{"the new members were written in an unexpected form"};
    records.push_back(changed.substr(c->local, length));
    centrals.push_back(excerpt_directory.substr(at, c->length));
    at += c->length;
  }
  // BuildTail takes one excerpt entry for each replaced number and would run past the list if
  // there were fewer.
  if (count < replaced_.size())
    return Failure{"the new members were written in an unexpected form"};

  const Tail final_tail = BuildTail(keep_, records, centrals, comment);
  // Appended first where neither the old archive nor the final tail lies.
  const uint64_t first_at = std::max(file_size_, keep_ + final_tail.bytes.size());
  // Built anew rather than moved, since the offsets differ and one past the 32-bit range even
  // changes the length.
  const Tail first_tail = BuildTail(first_at, records, centrals, comment);
  // While the appended bytes are only partly written, the old end record must be the last
  // one readers find: within their reach, and no end record signature among those bytes.
  const uint64_t appended = first_at - file_size_ + first_tail.body;
  // The old comment counts too, as it lies between the old end record and the appended bytes. The
  // copy gets the final tail because it has the same layout: keep_ bytes, then the tail.
  if (appended + comment_.size() > kReach ||
      std::string_view(first_tail.bytes)
              .substr(0, first_tail.body)
              .find(std::string_view(kEndMagic, 4)) != std::string_view::npos)
    return CopyWhole(excerpt.string() + ".whole", final_tail.bytes);

  HostFile file(open(target_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!file || fstat(file.get(), &st) != 0)
    return HostFailure("cannot open " + target_.string());
  if (static_cast<uint64_t>(st.st_size) != file_size_)
    return Failure{target_.string() + " changed meanwhile"};
  const std::string body = first_tail.bytes.substr(0, first_tail.body);
  const std::string ends = first_tail.bytes.substr(first_tail.body);
  // Synced before the end record is written, as the disk might otherwise receive that record
  // before the data it names. A failure cuts the file back to its old length; the reason is taken
  // first, because the cleanup can change errno.
  if (!WriteAllAt(file.get(), body, first_at) || fdatasync(file.get()) != 0) {
    Failure why = HostFailure("cannot write " + target_.string());
    if (ftruncate(file.get(), static_cast<off_t>(file_size_)) == 0) fdatasync(file.get());
    return why;
  }
  after_each_step();
  if (!WriteAllAt(file.get(), ends, first_at + first_tail.body) || fdatasync(file.get()) != 0) {
    Failure why = HostFailure("cannot write " + target_.string());
    if (ftruncate(file.get(), static_cast<off_t>(file_size_)) == 0) fdatasync(file.get());
    return why;
  }
  after_each_step();
  // From here on the new archive is durable: what follows only gives its space back, and a
  // failure leaves it whole (only bigger).
  if (!WriteAllAt(file.get(), final_tail.bytes, keep_) || fdatasync(file.get()) != 0) return {};
  after_each_step();
  // The cut makes the final tail's end record the last one, so it must wait until that tail is
  // synced.
  if (ftruncate(file.get(), static_cast<off_t>(keep_ + final_tail.bytes.size())) != 0) return {};
  fsync(file.get());
  after_each_step();
  return {};
}

// The work file must be on the target's file system, since rename does not cross between two;
// Apply places it beside the excerpt.
dos::Result<void> InPlaceUpdate::CopyWhole(const fs::path& work, const std::string& tail) const {
  HostFile source(open(target_.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!source || fstat(source.get(), &st) != 0)
    return HostFailure("cannot open " + target_.string());
  // The work file goes again on any failure, the target untouched.
  auto failed = [&](const std::string& what) {
    Failure failure = HostFailure(what);
    unlink(work.c_str());
    return failure;
  };
  {
    HostFile out(open(work.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      st.st_mode & 07777));
    // Returns without the cleanup: a file already at this path was not made here and is left
    // alone.
    if (!out) return HostFailure("cannot create " + work.string());
    off_t from = 0, to = 0;
    uint64_t left = keep_;
    while (left > 0) {
      // May copy less than asked, hence the loop. It advances the two offsets itself, so an
      // interrupted call simply goes on from where it was.
      ssize_t n = copy_file_range(source.get(), &from, out.get(), &to, left, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // Reaching the end sets no errno, so one is supplied for the failure message.
        if (n == 0) errno = EIO;  // the archive ended early
        break;
      }
      left -= static_cast<uint64_t>(n);
    }
    // The data must be on disk before the rename, or a crash could leave the target's name on an
    // incomplete file.
    if (left > 0 || !WriteAllAt(out.get(), tail, keep_) || fsync(out.get()) != 0)
      return failed("cannot write " + work.string());
  }
  if (rename(work.c_str(), target_.c_str()) != 0)
    return failed("cannot rename over " + target_.string());
  // The rename is a change to the directory, which syncing the file alone does not make durable.
  dos::SyncDirectory(target_.parent_path());
  return {};
}

}  // namespace zipnav::ziplib
