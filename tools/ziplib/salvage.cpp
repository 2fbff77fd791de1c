#include "ziplib/salvage.h"

#include <libdeflate.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>

#include "oldzip/oldzip.h"
#include "platform/dos/result.h"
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

// Decodes a member whose sizes are known and checks it; stored and deflated data are read
// piece by piece, whatever their size.
dos::Result<void> Verify(const Found& f) {
  Member m;
  m.method = f.method;
  m.size = f.size;
  m.packed_size = f.packed.size();
  m.crc = f.crc;
  if (oldzip::IsOldMethod(f.method) && FitsInMemory(m)) {
    std::vector<uint8_t> packed(f.packed.begin(), f.packed.end()), out;
    Check check = DecodeOld(m, packed, out, f.flags);
    if (!check.ok()) return dos::Failure{check.text};
    return {};
  }
  if (f.method != 0 && f.method != 8)
    return dos::Failure{"method " + MethodName(f.method) + " not supported"};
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

// Reads the member at offset; next is where scanning goes on.
Found ReadCandidate(std::span<const uint8_t> file, size_t offset, size_t& next) {
  Found f;
  f.offset = offset;
  next = offset + 4;
  const uint8_t* h = file.data() + offset;
  uint16_t flags = Get16(h + local::kFlags);
  f.flags = flags;
  f.method = Get16(h + local::kMethod);
  f.dos_time = Get16(h + local::kTime);
  f.dos_date = Get16(h + local::kDate);
  f.crc = Get32(h + local::kCrc);
  uint64_t packed = Get32(h + local::kPacked);
  f.size = Get32(h + local::kSize);
  size_t name_length = Get16(h + local::kNameLength);
  size_t extra_length = Get16(h + local::kExtraLength);
  size_t data_start = offset + kLocalSize + name_length + extra_length;
  if (data_start > file.size()) {
    f.problem = "header cut short";
    return f;
  }
  f.stored.bytes.assign(reinterpret_cast<const char*>(h + kLocalSize), name_length);
  f.stored.utf8 = (flags & kUtf8Flag) != 0;
  f.name = HostName(f.stored);
  ApplyZip64(file.subspan(offset + kLocalSize + name_length, extra_length), {&f.size, &packed});
  if (flags & kEncryptedFlag) {
    f.problem = "encrypted, cannot be checked";
    return f;
  }
  std::span<const uint8_t> rest = file.subspan(data_start);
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
    } else if (f.method == 0) {
      if (!FindStoredEnd(rest, packed, f.crc, descriptor)) {
        f.problem = "end of data not found";
        return f;
      }
      f.size = packed;
    } else {
      f.problem = "method " + MethodName(f.method) + " with data descriptor not supported";
      return f;
    }
  } else if (packed > rest.size()) {
    f.problem = "data cut short";
    return f;
  }
  f.packed = rest.first(packed);
  if (const dos::Result<void> verified = Verify(f); !verified) {
    f.problem = verified.message();
    return f;
  }
  f.intact = true;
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

Salvage ScanLocalHeaders(std::span<const uint8_t> file) {
  Salvage salvage;
  size_t at = 0;
  while ((at = FindSignature(file, at, kLocalMagic)) != std::string::npos) {
    if (at + kLocalSize > file.size()) break;
    uint16_t version = Get16(&file[at + local::kVersion]);
    uint16_t method = Get16(&file[at + local::kMethod]);
    uint16_t name_length = Get16(&file[at + local::kNameLength]);
    // What cannot be a header (a chance match inside data) is passed over silently.
    if ((version & 0xFF) > 63 || !KnownMethod(method) || name_length == 0) {
      at += 4;
      continue;
    }
    size_t next = at + 4;
    salvage.members.push_back(ReadCandidate(file, at, next));
    at = next;
  }
  salvage.comment = FindComment(file);
  return salvage;
}

}  // namespace zipnav::ziplib
