#pragma once
// The ZIP records as they lie on disk: signatures, fixed sizes, the offsets of their fields,
// the general purpose flags, and the little-endian reads and writes every record parser here
// shares.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>

namespace zipnav::ziplib::zip {

constexpr uint32_t kLocalSignature = 0x04034b50;       // "PK\3\4"
constexpr uint32_t kCentralSignature = 0x02014b50;     // "PK\1\2"
constexpr uint32_t kDescriptorSignature = 0x08074b50;  // "PK\7\8"
constexpr uint32_t kEndSignature = 0x06054b50;         // "PK\5\6"
constexpr uint32_t kEnd64Signature = 0x06064b50;       // "PK\6\6"
constexpr uint32_t kLocator64Signature = 0x07064b50;   // "PK\6\7"

// The same signatures as the bytes a search looks for.
constexpr const char* kLocalMagic = "PK\x03\x04";
constexpr const char* kDescriptorMagic = "PK\x07\x08";
constexpr const char* kEndMagic = "PK\x05\x06";

constexpr size_t kLocalSize = 30;
constexpr size_t kCentralSize = 46;
constexpr size_t kEndSize = 22;
constexpr size_t kEnd64Size = 56;  // without its extensible data
constexpr size_t kLocator64Size = 20;
constexpr size_t kMaxComment = 0xFFFF;

constexpr uint16_t kEncryptedFlag = 0x0001;
constexpr uint16_t kLevelFlags = 0x0006;  // deflate level: 0x0002 is maximum
constexpr uint16_t kMaximumFlag = 0x0002;
constexpr uint16_t kDescriptorFlag = 0x0008;
constexpr uint16_t kUtf8Flag = 0x0800;
constexpr uint16_t kMaskedDirectoryFlag = 0x2000;  // the central directory is encrypted

constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint32_t kSaturated32 = 0xFFFFFFFF;  // "look in the ZIP64 field"
constexpr uint16_t kSaturated16 = 0xFFFF;

// Field offsets inside each record.
namespace local {
constexpr size_t kVersion = 4, kFlags = 6, kMethod = 8, kTime = 10, kDate = 12, kCrc = 14,
                 kPacked = 18, kSize = 22, kNameLength = 26, kExtraLength = 28;
}
namespace central {
constexpr size_t kMadeBy = 4, kVersion = 6, kFlags = 8, kMethod = 10, kTime = 12, kDate = 14,
                 kCrc = 16, kPacked = 20, kSize = 24, kNameLength = 28, kExtraLength = 30,
                 kCommentLength = 32, kDisk = 34, kInternal = 36, kExternal = 38, kOffset = 42;
}
namespace end {
constexpr size_t kDisk = 4, kDirectoryDisk = 6, kDiskCount = 8, kCount = 10, kDirectorySize = 12,
                 kDirectoryOffset = 16, kCommentLength = 20;
}
namespace end64 {
constexpr size_t kRecordSize = 4, kMadeBy = 12, kVersion = 14, kDisk = 16, kDirectoryDisk = 20,
                 kDiskCount = 24, kCount = 32, kDirectorySize = 40, kDirectoryOffset = 48;
}
namespace locator64 {
constexpr size_t kDisk = 4, kEnd64Offset = 8, kDiskTotal = 16;
}

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const uint8_t* p) {
  return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16);
}
inline uint64_t Get64(const uint8_t* p) {
  return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32);
}
// A field of width bytes (2, 4 or 8) at b[at]; the caller has checked it lies inside.
inline uint64_t Get(std::span<const uint8_t> b, size_t at, int width) {
  return width == 2 ? Get16(&b[at]) : width == 4 ? Get32(&b[at]) : Get64(&b[at]);
}

inline void Put16(uint8_t* p, uint64_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint64_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}
inline void Put64(uint8_t* p, uint64_t v) {
  Put32(p, v);
  Put32(p + 4, v >> 32);
}

// True when length bytes from at lie inside b.
inline bool Has(std::span<const uint8_t> b, size_t at, size_t length) {
  return at <= b.size() && length <= b.size() - at;
}

// Where in tail, the last bytes of a file, the end record lies whose comment runs exactly to
// the end of the file (bytes after one would not survive a rewrite); the last such record.
inline std::optional<size_t> EndRecordEndingTail(std::span<const uint8_t> tail) {
  for (size_t at = tail.size() >= kEndSize ? tail.size() - kEndSize + 1 : 0; at-- > 0;)
    if (Get32(&tail[at]) == kEndSignature &&
        at + kEndSize + Get16(&tail[at + end::kCommentLength]) == tail.size())
      return at;
  return std::nullopt;
}

// Walks the extra blocks (id, length, data) of an area, calling visit(id, data) for each
// while it returns true. Returns the offset after the last block walked (the one visit
// stopped at counts as not walked), or nullopt when a block runs past the area.
template <class Visit>
std::optional<size_t> WalkExtraBlocks(std::span<const uint8_t> extra, Visit visit) {
  size_t at = 0;
  while (Has(extra, at, 4)) {
    const size_t length = Get16(&extra[at + 2]);
    if (!Has(extra, at + 4, length)) return std::nullopt;
    if (!visit(Get16(&extra[at]), extra.subspan(at + 4, length))) return at;
    at += 4 + length;
  }
  return at;
}

// Replaces the fields that say 0xFFFFFFFF by their values from the ZIP64 extra block, which
// holds them in the order given (those not saturated are not there).
inline void ApplyZip64(std::span<const uint8_t> extra, std::initializer_list<uint64_t*> fields) {
  WalkExtraBlocks(extra, [&](uint16_t id, std::span<const uint8_t> data) {
    if (id != kZip64ExtraId) return true;
    size_t field = 0;
    for (uint64_t* value : fields) {
      if (*value != kSaturated32) continue;
      if (!Has(data, field, 8)) break;
      *value = Get64(&data[field]);
      field += 8;
    }
    return false;
  });
}

}  // namespace zipnav::ziplib::zip
