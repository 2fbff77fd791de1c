#include "ziplib/salvage.h"

#include <libdeflate.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "oldzip/oldzip.h"
#include "platform/dos/host_file.h"
#include "platform/dos/result.h"
#include "tools/members/member_name.h"
#include "ziplib/decode.h"
#include "ziplib/structure.h"
#include "ziplib/zip_format.h"

namespace zipnav::ziplib {

namespace {

using namespace zip;

// What is read at once, and handed back after, of a member's data or of a search.
constexpr size_t kPiece = size_t{6} << 20;

size_t FindSignature(std::span<const uint8_t> file, size_t from, const char* signature) {
  size_t handed_back = from;
  for (size_t i = from; i + 4 <= file.size(); ++i) {
    if (i - handed_back >= kPiece) handed_back = HandBackPages(file, handed_back, i);
    const size_t piece = std::min(file.size() - i, kPiece);
    const void* hit = std::memchr(file.data() + i, 'P', piece);
    if (!hit) {
      i += piece - 1;
      continue;
    }
    i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - file.data());
    if (i + 4 <= file.size() && std::memcmp(file.data() + i, signature, 4) == 0) return i;
  }
  return std::string::npos;
}

uint32_t Crc32InPieces(std::span<const uint8_t> data) {
  uint32_t crc = 0;
  size_t handed_back = 0;
  for (size_t at = 0; at < data.size(); at += kPiece) {
    const size_t piece = std::min(kPiece, data.size() - at);
    crc = libdeflate_crc32(crc, data.data() + at, piece);
    handed_back = HandBackPages(data, handed_back, at + piece);
  }
  return crc;
}

bool KnownMethod(uint16_t method) {
  return method <= 9 || method == 12 || method == 14 || method == 93 || method == 95;
}

// Inflates from data onwards to the end of the deflate stream: its length, the decoded size
// and CRC. False when the stream is damaged or cut short.
bool InflateToEnd(std::span<const uint8_t> data, uint64_t& packed, uint64_t& size, uint32_t& crc) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  std::vector<uint8_t> out(1 << 18);
  size = 0;
  crc = 0;
  size_t fed = 0, handed_back = 0;
  bool ended = false;
  for (;;) {
    if (z.avail_in == 0 && fed < data.size()) {
      // Piece by piece: zlib counts in 32 bits, and what was read is handed back.
      handed_back = HandBackPages(data, handed_back, fed);
      size_t piece = std::min(data.size() - fed, kPiece);
      z.next_in = const_cast<uint8_t*>(data.data() + fed);
      z.avail_in = static_cast<uInt>(piece);
      fed += piece;
    }
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int rc = inflate(&z, Z_NO_FLUSH);
    size_t produced = out.size() - z.avail_out;
    crc = libdeflate_crc32(crc, out.data(), produced);
    size += produced;
    if (rc == Z_STREAM_END) {
      ended = true;
      break;
    }
    bool starved = rc == Z_BUF_ERROR && z.avail_in == 0 && fed < data.size();
    if (rc != Z_OK && !starved) break;
  }
  packed = fed - z.avail_in;
  inflateEnd(&z);
  return ended;
}

// The data descriptor after the data: with or without its signature, 32- or 64-bit sizes.
// Returns its length when one matches what the data gave, 0 when none does.
size_t MatchDescriptor(std::span<const uint8_t> after, uint32_t crc, uint64_t packed,
                       uint64_t size) {
  for (bool signature : {true, false}) {
    size_t at = signature ? 4 : 0;
    if (signature && (after.size() < 4 || std::memcmp(after.data(), kDescriptorMagic, 4) != 0))
      continue;
    if (after.size() >= at + 12 && Get32(&after[at]) == crc && Get32(&after[at + 4]) == packed &&
        Get32(&after[at + 8]) == static_cast<uint32_t>(size) && size <= UINT32_MAX)
      return at + 12;
    if (after.size() >= at + 20 && Get32(&after[at]) == crc && Get64(&after[at + 4]) == packed &&
        Get64(&after[at + 12]) == size)
      return at + 20;
  }
  return 0;
}

// A stored member with a descriptor: the data ends where a signed descriptor describes it.
bool FindStoredEnd(std::span<const uint8_t> data, uint64_t& packed, uint32_t& crc,
                   size_t& descriptor) {
  for (size_t at = FindSignature(data, 0, kDescriptorMagic); at != std::string::npos;
       at = FindSignature(data, at + 1, kDescriptorMagic)) {
    uint32_t candidate = Crc32InPieces(data.first(at));
    size_t length = MatchDescriptor(data.subspan(at), candidate, at, at);
    if (length) {
      packed = at;
      crc = candidate;
      descriptor = length;
      return true;
    }
  }
  return false;
}

// Decodes a Checkable member whose sizes are known and checks it; stored and deflated data
// are read piece by piece, whatever their size.
dos::Result<void> Verify(const Found& f) {
  Member m;
  m.method = f.method;
  m.size = f.size;
  m.packed_size = f.packed.size();
  m.crc = f.crc;
  if (oldzip::IsOldMethod(f.method)) {
    std::vector<uint8_t> packed(f.packed.begin(), f.packed.end()), out;
    Check check = DecodeOld(m, packed, out, f.flags);
    if (!check.ok()) return dos::Failure{check.text};
    return {};
  }
  uint64_t packed = 0, size = 0;
  uint32_t crc = 0;
  if (f.method == 0) {
    crc = Crc32InPieces(f.packed);
    size = f.packed.size();
  } else if (!InflateToEnd(f.packed, packed, size, crc) || packed != f.packed.size()) {
    return dos::Failure{"data damaged"};
  }
  if (size != f.size) return dos::Failure{"wrong size"};
  if (crc != f.crc) return dos::Failure{"bad CRC"};
  return {};
}

// A record starts at data[at], or the file ends there: where a member's data must end.
bool RecordAt(std::span<const uint8_t> data, size_t at) {
  if (at == data.size()) return true;
  if (!Has(data, at, 4)) return false;
  const uint32_t signature = Get32(&data[at]);
  return signature == kLocalSignature || signature == kCentralSignature ||
         signature == kDescriptorSignature || signature == kEndSignature ||
         signature == kEnd64Signature;
}

// Data of unknown content ending at a signed descriptor that gives its length: the first
// such descriptor, in its 64-bit form when the local header said so.
bool FindDescribedEnd(std::span<const uint8_t> data, bool zip64, uint64_t& packed, uint32_t& crc,
                      uint64_t& size, size_t& descriptor) {
  const size_t length = zip64 ? 24 : 16;
  for (size_t at = FindSignature(data, 0, kDescriptorMagic); at != std::string::npos;
       at = FindSignature(data, at + 1, kDescriptorMagic)) {
    if (!Has(data, at, length) || (zip64 ? Get64(&data[at + 8]) : Get32(&data[at + 8])) != at)
      continue;
    packed = at;
    crc = Get32(&data[at + 4]);
    size = zip64 ? Get64(&data[at + 16]) : Get32(&data[at + 12]);
    descriptor = length;
    return true;
  }
  return false;
}

// What this scan decodes and checks: stored and deflated data, old methods of known size
// that fit in memory, none of them encrypted.
bool Checkable(const Found& f, uint64_t packed) {
  if (f.flags & kEncryptedFlag) return false;
  if (f.method == 0 || f.method == 8) return true;
  Member m;
  m.size = f.size;
  m.packed_size = packed;
  return oldzip::IsOldMethod(f.method) && !(f.flags & kDescriptorFlag) && FitsInMemory(m);
}

// A member that cannot be checked, its data starting at rest: kept when where its data end
// is certain, lost when not; nothing when it is no member (a method no writer uses, whose
// sizes lead nowhere: a chance match inside other data).
std::optional<Found> KeepUnchecked(Found f, std::span<const uint8_t> rest, uint64_t packed,
                                   bool zip64, size_t data_start, size_t& next) {
  const std::string why = (f.flags & kEncryptedFlag) ? "encrypted" : "method " + MethodName(f.method);
  size_t descriptor = 0;
  bool certain = false;
  if (f.flags & kDescriptorFlag)
    certain = FindDescribedEnd(rest, zip64, packed, f.crc, f.size, descriptor);
  else if (packed <= rest.size())
    certain = KnownMethod(f.method) || RecordAt(rest, packed);
  if (!certain) {
    if (!KnownMethod(f.method)) return std::nullopt;
    f.problem = why + ", end of data not found";
    return f;
  }
  f.packed = rest.first(packed);
  f.descriptor = descriptor;
  f.problem = why + ", not checked";
  f.intact = true;
  next = data_start + packed + descriptor;
  return f;
}

constexpr uint16_t kAesMethod = 99, kAesExtraId = 0x9901;
constexpr size_t kAesFieldSize = 7;  // version, vendor "AE", key strength, the real method

bool HasAesField(std::span<const uint8_t> extra) {
  bool found = false;
  WalkExtraBlocks(extra, [&](uint16_t id, std::span<const uint8_t> data) {
    found |= id == kAesExtraId && data.size() == kAesFieldSize;
    return true;
  });
  return found;
}

// Reads the member at offset; next is where scanning goes on. Nothing when it is no member.
std::optional<Found> ReadCandidate(std::span<const uint8_t> file, size_t offset, size_t& next) {
  Found f;
  f.offset = offset;
  next = offset + 4;
  const uint8_t* h = file.data() + offset;
  uint16_t flags = Get16(h + local::kFlags);
  f.flags = flags;
  f.version = Get16(h + local::kVersion);
  f.method = Get16(h + local::kMethod);
  f.dos_time = Get16(h + local::kTime);
  f.dos_date = Get16(h + local::kDate);
  f.crc = Get32(h + local::kCrc);
  uint64_t packed = Get32(h + local::kPacked);
  f.size = Get32(h + local::kSize);
  const bool zip64 = packed == kSaturated32 || f.size == kSaturated32;
  size_t name_length = Get16(h + local::kNameLength);
  size_t extra_length = Get16(h + local::kExtraLength);
  size_t data_start = offset + kLocalSize + name_length + extra_length;
  if (data_start > file.size()) {
    if (!KnownMethod(f.method)) return std::nullopt;
    f.problem = "header cut short";
    return f;
  }
  f.stored.bytes.assign(reinterpret_cast<const char*>(h + kLocalSize), name_length);
  f.stored.utf8 = (flags & kUtf8Flag) != 0;
  f.name = HostName(f.stored);
  ApplyZip64(file.subspan(offset + kLocalSize + name_length, extra_length), {&f.size, &packed});
  std::span<const uint8_t> rest = file.subspan(data_start);
  // AES data is read through its field (key size, real method); without it readers refuse
  // the whole archive, so such a member cannot be kept.
  if (f.method == kAesMethod && !HasAesField(file.subspan(offset + kLocalSize + name_length, extra_length))) {
    f.problem = "AES member without its AES field";
    return f;
  }
  if (!Checkable(f, packed)) return KeepUnchecked(std::move(f), rest, packed, zip64, data_start, next);
  size_t descriptor = 0;
  if (flags & kDescriptorFlag) {
    if (f.method == 8) {
      if (!InflateToEnd(rest, packed, f.size, f.crc)) {
        f.problem = "data damaged";
        return f;
      }
      descriptor = MatchDescriptor(rest.subspan(packed), f.crc, packed, f.size);
      if (!descriptor) {
        f.problem = "bad CRC";
        return f;
      }
    } else {
      if (!FindStoredEnd(rest, packed, f.crc, descriptor)) {
        f.problem = "end of data not found";
        return f;
      }
      f.size = packed;
    }
  } else if (packed > rest.size()) {
    f.problem = "data cut short";
    return f;
  }
  f.packed = rest.first(packed);
  f.descriptor = descriptor;
  if (const dos::Result<void> verified = Verify(f); !verified) {
    f.problem = verified.message();
    return f;
  }
  f.intact = true;
  f.checked = true;
  next = data_start + packed + descriptor;
  return f;
}

std::optional<std::string> FindComment(std::span<const uint8_t> file) {
  const size_t at = FindEndRecord(file);
  if (at == std::string::npos) return std::nullopt;
  // data() + offset: an empty comment at the very end starts one past the last byte.
  return std::string(reinterpret_cast<const char*>(file.data() + at + kEndSize),
                     Get16(&file[at + end::kCommentLength]));
}

}  // namespace

size_t HandBackPages(std::span<const uint8_t> data, size_t from, size_t to) {
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t base = reinterpret_cast<uintptr_t>(data.data());
  const uintptr_t start = (base + from + page - 1) & ~(page - 1);
  const uintptr_t end = (base + to) & ~(page - 1);
  if (end <= start) return from;
  madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
  return end - base;
}

Salvage ScanLocalHeaders(std::span<const uint8_t> file, const std::function<void(uint64_t)>& reached) {
  Salvage salvage;
  size_t at = 0;
  while ((at = FindSignature(file, at, kLocalMagic)) != std::string::npos) {
    if (at + kLocalSize > file.size()) break;
    uint16_t version = Get16(&file[at + local::kVersion]);
    uint16_t name_length = Get16(&file[at + local::kNameLength]);
    // What cannot be a header (a chance match inside data) is passed over silently; so is a
    // method no writer uses whose sizes lead nowhere (ReadCandidate).
    if ((version & 0xFF) > 63 || name_length == 0) {
      at += 4;
      continue;
    }
    size_t next = at + 4;
    if (std::optional<Found> found = ReadCandidate(file, at, next))
      salvage.members.push_back(std::move(*found));
    at = next;
    if (reached) reached(at);
  }
  salvage.comment = FindComment(file);
  return salvage;
}

namespace {

std::string Field16(uint64_t v) {
  std::string bytes(2, '\0');
  Put16(reinterpret_cast<uint8_t*>(bytes.data()), v);
  return bytes;
}
std::string Field32(uint64_t v) {
  std::string bytes(4, '\0');
  Put32(reinterpret_cast<uint8_t*>(bytes.data()), v);
  return bytes;
}
std::string Field64(uint64_t v) {
  std::string bytes(8, '\0');
  Put64(reinterpret_cast<uint8_t*>(bytes.data()), v);
  return bytes;
}
uint64_t Saturated(uint64_t v) { return std::min<uint64_t>(v, kSaturated32); }

// The extra blocks of a local header that the central entry carries too (AES, Unicode
// names and the like), without its ZIP64 block, which is made anew.
std::string CentralExtra(std::span<const uint8_t> local_extra) {
  std::string kept;
  const bool whole = WalkExtraBlocks(local_extra, [&](uint16_t id, std::span<const uint8_t> data) {
    if (id != kZip64ExtraId)
      kept += Field16(id) + Field16(data.size()) + std::string(data.begin(), data.end());
    return true;
  }).has_value();
  return whole ? kept : std::string();
}

// A member's fields as the new archive gives them, and its records there.
struct Written {
  uint16_t version, flags, method;
  uint64_t packed, size;
  std::string name;
  std::span<const uint8_t> local_extra;
  std::string local;                // a header made anew; empty when the old one is copied
  std::span<const uint8_t> record;  // what is copied: the old header, data and descriptor,
                                    // or the new data
};

Written Describe(std::span<const uint8_t> file, const Found& m) {
  const uint8_t* h = file.data() + m.offset;
  const size_t name_length = Get16(h + local::kNameLength);
  Written w{m.version, m.flags, m.method, m.packed.size(), m.size,
            std::string(reinterpret_cast<const char*>(h + kLocalSize), name_length),
            std::span(h + kLocalSize + name_length, Get16(h + local::kExtraLength)), {}, {}};
  const size_t data = static_cast<size_t>(m.packed.data() - file.data());
  const size_t end = data + m.packed.size() + m.descriptor;
  // A header readers would refuse is made anew, the data and descriptor copied as they are:
  // a name flagged UTF-8 that is none (or holds a control byte, which libzip takes for none)
  // is CP437, and an extra field that does not hold whole blocks goes.
  const bool control = std::any_of(w.name.begin(), w.name.end(), [](char c) { return static_cast<uint8_t>(c) < 0x20; });
  const bool false_utf8 = (m.flags & kUtf8Flag) && (control || !members::IsValidUtf8(w.name));
  const bool extra_whole = WalkExtraBlocks(w.local_extra, [](uint16_t, std::span<const uint8_t>) { return true; }).has_value();
  if (!extra_whole) w.local_extra = {};
  if (!m.rewritten && (false_utf8 || !extra_whole)) {
    if (false_utf8) w.flags = m.flags & ~kUtf8Flag;
    w.local = Field32(kLocalSignature) + Field16(w.version) + Field16(w.flags) + Field16(w.method) +
              Field16(m.dos_time) + Field16(m.dos_date) + Field32(m.crc) + Field32(Saturated(w.packed)) +
              Field32(Saturated(w.size)) + Field16(w.name.size()) + Field16(w.local_extra.size()) + w.name +
              std::string(reinterpret_cast<const char*>(w.local_extra.data()), w.local_extra.size());
    w.record = file.subspan(data, end - data);
    return w;
  }
  if (!m.rewritten) {
    w.record = file.subspan(m.offset, end - m.offset);
    return w;
  }
  w.version = 20;
  w.flags = m.flags & kUtf8Flag;
  w.method = m.rewritten->method;
  w.packed = m.rewritten->data.size();
  w.local_extra = {};
  w.local = Field32(kLocalSignature) + Field16(w.version) + Field16(w.flags) + Field16(w.method) +
            Field16(m.dos_time) + Field16(m.dos_date) + Field32(m.crc) + Field32(w.packed) +
            Field32(w.size) + Field16(w.name.size()) + Field16(0) + w.name;
  w.record = m.rewritten->data;
  return w;
}

std::string CentralEntry(const Found& m, const Written& w, uint64_t offset) {
  std::string zip64;
  if (w.size >= kSaturated32) zip64 += Field64(w.size);
  if (w.packed >= kSaturated32) zip64 += Field64(w.packed);
  if (offset >= kSaturated32) zip64 += Field64(offset);
  std::string extra = CentralExtra(w.local_extra);
  if (!zip64.empty()) extra = Field16(kZip64ExtraId) + Field16(zip64.size()) + zip64 + extra;
  if (extra.size() > kSaturated16) extra.clear();
  const bool folder = !w.name.empty() && (w.name.back() == '/' || w.name.back() == '\\');
  uint16_t made_by = std::max<uint16_t>(w.version & 0xFF, zip64.empty() ? 20 : 45);
  uint32_t external = folder ? 0x10 : 0;
  if (m.attributes) {
    made_by = static_cast<uint16_t>((m.attributes->made_by & 0xFF00) | made_by);
    external = m.attributes->external;
  }
  return Field32(kCentralSignature) + Field16(made_by) + Field16(w.version) + Field16(w.flags) +
         Field16(w.method) + Field16(m.dos_time) + Field16(m.dos_date) + Field32(m.crc) +
         Field32(Saturated(w.packed)) + Field32(Saturated(w.size)) + Field16(w.name.size()) +
         Field16(extra.size()) + Field16(0) + Field16(0) + Field16(0) + Field32(external) +
         Field32(Saturated(offset)) + w.name + extra;
}

}  // namespace

dos::Result<void> WriteSalvaged(const std::filesystem::path& target, const MappedFile& mapped,
                                const std::vector<const Found*>& kept, const std::string& comment,
                                const std::function<void(uint64_t)>& written) {
  const std::span<const uint8_t> file = mapped.bytes();
  return dos::ReplaceFile(target, [&](int fd) {
    std::string directory;
    uint64_t at = 0;
    for (const Found* m : kept) {
      const Written w = Describe(file, *m);
      directory += CentralEntry(*m, w, at);
      if (!dos::WriteAll(fd, w.local)) return false;
      at += w.local.size();
      const std::span<const uint8_t> record = w.record;
      // In pieces, each handed back once written, so that a big member costs no memory.
      for (size_t done = 0, handed_back = 0; done < record.size();) {
        const size_t piece = std::min(record.size() - done, kPiece);
        if (!dos::WriteAll(fd, record.data() + done, piece)) return false;
        done += piece;
        handed_back = HandBackPages(record, handed_back, done);
        if (written) written(at + done);
      }
      at += record.size();
    }
    const uint64_t count = kept.size(), size = directory.size(), offset = at;
    std::string end;
    if (count >= kSaturated16 || size >= kSaturated32 || offset >= kSaturated32) {
      end += Field32(kEnd64Signature) + Field64(kEnd64Size - 12) + Field16(45) + Field16(45) +
             Field32(0) + Field32(0) + Field64(count) + Field64(count) + Field64(size) +
             Field64(offset);
      end += Field32(kLocator64Signature) + Field32(0) + Field64(offset + size) + Field32(1);
    }
    const uint16_t shown_count = static_cast<uint16_t>(std::min<uint64_t>(count, kSaturated16));
    const std::string text = comment.substr(0, kMaxComment);
    end += Field32(kEndSignature) + Field16(0) + Field16(0) + Field16(shown_count) +
           Field16(shown_count) + Field32(Saturated(size)) + Field32(Saturated(offset)) +
           Field16(text.size()) + text;
    if (!mapped.intact()) {
      errno = EIO;
      return false;
    }
    return dos::WriteAll(fd, directory) && dos::WriteAll(fd, end);
  });
}

}  // namespace zipnav::ziplib
