#include "ziplib/decode.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>

#include <memory>

#include "oldzip/oldzip.h"
#include "ziplib/libzip_on_demand.h"
#include "platform/dos/host_file.h"

namespace zipnav::ziplib {

namespace {

constexpr size_t kChunk = 1 << 18;
// Two chunks, and zlib's inflate state with its 32 KiB window.
static_assert(2 * kChunk + (uint64_t{64} << 10) <= kStreamBytes);

Check Damaged(std::string text) { return {Check::kDamaged, std::move(text)}; }

struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFile = std::unique_ptr<zip_file_t, ZipFileCloser>;

libdeflate_decompressor* ThreadDecompressor() {
  struct Holder {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ~Holder() { libdeflate_free_decompressor(d); }
  };
  thread_local Holder holder;
  return holder.d;
}

Check Supported(const Member& member) {
  if (member.encrypted) return {Check::kUnsupported, "encrypted, not checked"};
  if (member.method == ZIP_CM_STORE || member.method == ZIP_CM_DEFLATE) return {};
  if (oldzip::IsOldMethod(member.method)) {
    if (FitsInMemory(member)) return {};
    return {Check::kUnsupported, MethodName(member.method) + " member too big to check"};
  }
  if (LoadLibzip() && zip_compression_method_supported(member.method, 0)) return {};
  return {Check::kUnsupported, "method " + MethodName(member.method) + " not supported"};
}

Check CheckResult(const Member& member, uint64_t size, uint32_t crc) {
  if (size != member.size) return Damaged("wrong size");
  if (crc != member.crc) return Damaged("bad CRC");
  return {};
}

ZipFile OpenMember(zip_t* zip, const Member& member, zip_flags_t flags) {
  return ZipFile(zip_fopen_index(zip, member.index, flags));
}

// A failed read; libzip checks the CRC of stored data itself as the last bytes are read.
Check ReadFailure(zip_file_t* file, const char* otherwise) {
  if (zip_error_code_zip(zip_file_get_error(file)) == ZIP_ER_CRC) return Damaged("bad CRC");
  return Damaged(otherwise);
}

// Gives the next stored bytes (up to size), 0 at their end; on a failure says why and
// returns -1.
using Reader = std::function<int64_t(uint8_t* data, size_t size, Check& why)>;

// Inflates or copies the stored bytes as they are read, in bounded memory.
Check StreamRaw(const Member& member, const Reader& read, const Sink& sink) {
  std::vector<uint8_t> in(kChunk), out(kChunk);
  z_stream z{};
  bool deflated = member.method == ZIP_CM_DEFLATE;
  if (deflated && inflateInit2(&z, -MAX_WBITS) != Z_OK) return Damaged("out of memory");
  struct End {
    z_stream* z;
    bool active;
    ~End() { if (active) inflateEnd(z); }
  } end{&z, deflated};
  uint64_t size = 0;
  uint32_t crc = 0;
  bool finished = !deflated;
  for (;;) {
    Check why;
    int64_t got = read(in.data(), in.size(), why);
    if (got < 0) return why;
    if (got == 0) break;
    if (!deflated) {
      crc = libdeflate_crc32(crc, in.data(), static_cast<size_t>(got));
      size += static_cast<uint64_t>(got);
      if (!sink(in.data(), static_cast<size_t>(got))) return Damaged("write failed");
      continue;
    }
    if (finished) continue;  // bytes past the end of the deflate stream are ignored
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(got);
    while (z.avail_in > 0 && !finished) {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      int rc = inflate(&z, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END) return Damaged("data damaged");
      size_t produced = out.size() - z.avail_out;
      crc = libdeflate_crc32(crc, out.data(), produced);
      size += produced;
      if (produced && !sink(out.data(), produced)) return Damaged("write failed");
      if (rc == Z_STREAM_END) finished = true;
    }
  }
  if (!finished) return Damaged("data ends early");
  return CheckResult(member, size, crc);
}

Check StreamRaw(zip_t* zip, const Member& member, const Sink& sink) {
  ZipFile file = OpenMember(zip, member, ZIP_FL_COMPRESSED);
  if (!file) return Damaged(zip_strerror(zip));
  return StreamRaw(member, [&](uint8_t* data, size_t size, Check& why) -> int64_t {
    zip_int64_t got = zip_fread(file.get(), data, size);
    if (got < 0) why = ReadFailure(file.get(), "cannot read data");
    return got;
  }, sink);
}

// Other methods libzip decodes itself (bzip2, LZMA, ...).
Check StreamDecoded(zip_t* zip, const Member& member, const Sink& sink) {
  ZipFile file = OpenMember(zip, member, 0);
  if (!file) return Damaged(zip_strerror(zip));
  std::vector<uint8_t> buffer(kChunk);
  uint64_t size = 0;
  uint32_t crc = 0;
  for (;;) {
    zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
    if (got < 0) return Damaged("data damaged");
    if (got == 0) break;
    crc = libdeflate_crc32(crc, buffer.data(), static_cast<size_t>(got));
    size += static_cast<uint64_t>(got);
    if (!sink(buffer.data(), static_cast<size_t>(got))) return Damaged("write failed");
  }
  return CheckResult(member, size, crc);
}

}  // namespace

Check DecodeOld(const Member& member, std::span<const uint8_t> packed,
                std::vector<uint8_t>& out, std::optional<uint16_t> flags) {
  // Implode's variant (window size, literal tree) is in the general purpose flags, which
  // libzip does not give: without them every variant is tried and the CRC picks the one.
  std::vector<uint16_t> variants = {0};
  if (flags) variants = {*flags};
  else if (member.method == 6) variants = {0x0, 0x2, 0x4, 0x6};
  bool decoded = false;
  for (uint16_t variant : variants) {
    out.clear();
    if (oldzip::Decode(member.method, variant, packed, member.size, out) != oldzip::Result::kOk)
      continue;
    decoded = true;
    if (CheckResult(member, out.size(), libdeflate_crc32(0, out.data(), out.size())).ok())
      return {};
  }
  return Damaged(decoded ? "bad CRC" : "data damaged");
}

bool FitsInMemory(const Member& member) {
  return member.size <= kInMemoryLimit && member.packed_size <= kInMemoryLimit;
}

std::string MethodName(uint16_t method) {
  if (oldzip::IsOldMethod(method)) return oldzip::MethodName(method);
  switch (method) {
    case 0: return "Stored";
    case 8: return "Deflated";
    case 9: return "Deflat64";
    case 12: return "BZip2";
    case 14: return "LZMA";
    case 93: return "Zstd";
    case 95: return "XZ";
    case 98: return "PPMd";
    default: return "Method" + std::to_string(method);
  }
}

Check ReadPacked(zip_t* zip, const Member& member, std::vector<uint8_t>& packed) {
  if (Check supported = Supported(member); !supported.ok()) return supported;
  ZipFile file = OpenMember(zip, member, ZIP_FL_COMPRESSED);
  if (!file) return Damaged(zip_strerror(zip));
  packed.resize(member.packed_size);
  zip_int64_t got = packed.empty() ? 0 : zip_fread(file.get(), packed.data(), packed.size());
  if (got < 0) return ReadFailure(file.get(), "data cut short");
  if (static_cast<uint64_t>(got) != member.packed_size) return Damaged("data cut short");
  return {};
}

Check DecodePacked(const Member& member, std::span<const uint8_t> packed,
                   std::vector<uint8_t>* out) {
  std::vector<uint8_t> scratch;
  std::vector<uint8_t>& data = out ? *out : scratch;
  if (member.method == ZIP_CM_STORE) {
    if (packed.size() != member.size) return Damaged("wrong size");
    if (out) data.assign(packed.begin(), packed.end());
    return CheckResult(member, packed.size(), libdeflate_crc32(0, packed.data(), packed.size()));
  }
  if (oldzip::IsOldMethod(member.method)) return DecodeOld(member, packed, data);
  data.resize(member.size);
  size_t produced = 0;
  libdeflate_result rc = libdeflate_deflate_decompress(
      ThreadDecompressor(), packed.data(), packed.size(), data.data(), data.size(), &produced);
  if (rc == LIBDEFLATE_INSUFFICIENT_SPACE) return Damaged("wrong size");
  if (rc != LIBDEFLATE_SUCCESS) return Damaged("data damaged");
  return CheckResult(member, produced, libdeflate_crc32(0, data.data(), produced));
}

Check DecodeMember(zip_t* zip, const Member& member, const Sink& sink) {
  if (Check supported = Supported(member); !supported.ok()) return supported;
  if (member.method != ZIP_CM_STORE && member.method != ZIP_CM_DEFLATE &&
      !oldzip::IsOldMethod(member.method))
    return StreamDecoded(zip, member, sink);
  if (!FitsInMemory(member)) return StreamRaw(zip, member, sink);
  std::vector<uint8_t> packed, data;
  if (Check read = ReadPacked(zip, member, packed); !read.ok()) return read;
  if (Check decoded = DecodePacked(member, packed, &data); !decoded.ok()) return decoded;
  if (!data.empty() && !sink(data.data(), data.size())) return Damaged("write failed");
  return {};
}

Check StreamMember(zip_t* zip, const Member& member, const Sink& sink) {
  if (Check supported = Supported(member); !supported.ok()) return supported;
  if (oldzip::IsOldMethod(member.method))
    return {Check::kUnsupported, MethodName(member.method) + " member too big to check"};
  if (member.method == ZIP_CM_STORE || member.method == ZIP_CM_DEFLATE)
    return StreamRaw(zip, member, sink);
  return StreamDecoded(zip, member, sink);
}

Check StreamFromFile(int fd, uint64_t data, const Member& member, const Sink& sink) {
  uint64_t at = data, left = member.packed_size;
  return StreamRaw(member, [&](uint8_t* buffer, size_t size, Check& why) -> int64_t {
    const size_t got = static_cast<size_t>(std::min<uint64_t>(size, left));
    if (got == 0) return 0;
    if (!dos::ReadAllAt(fd, buffer, got, at)) {
      why = Damaged("cannot read data");
      return -1;
    }
    at += got;
    left -= got;
    return static_cast<int64_t>(got);
  }, sink);
}

}  // namespace zipnav::ziplib
