/*
 * Turns file contents into bytes ready for a ZIP entry, with their CRC and both sizes, and serves
 * such bytes to libzip. Data held in memory goes through libdeflate, while PackFileStreamed pushes
 * chunks through zlib into a temporary file. Both paths fall back to storing when deflate saves
 * nothing. RawSource wraps finished bytes in a callback source, and StatStored supplies the
 * figures that let libzip copy them without compressing.
 */
#include "ziplib/pack.h"

#include <libdeflate.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/dos/host_file.h"
#include "ziplib/salvage.h"

namespace zipnav::ziplib {

Packed PackData(std::vector<uint8_t> data, int level) {
  // The compressor is null for empty data or when its allocation fails, and the overload then
  // stores the data.
  libdeflate_compressor* compressor = data.empty() ? nullptr : libdeflate_alloc_compressor(level);
  Packed packed = PackData(std::move(data), compressor);
  libdeflate_free_compressor(compressor);
  return packed;
}

Packed PackData(std::vector<uint8_t> data, libdeflate_compressor* compressor) {
  Packed packed;
  packed.size = data.size();
  packed.crc = libdeflate_crc32(0, data.data(), data.size());
  if (!data.empty()) {
    std::vector<uint8_t> out(data.size());  // deflate must come out smaller to pay
    // The output buffer is no larger than the input, and libdeflate returns 0 when the result does
    // not fit. So 0 means "store it", as does a result of equal size: 100 bytes that deflate to
    // 100 stay stored.
    size_t size = compressor ? libdeflate_deflate_compress(compressor, data.data(), data.size(),
                                                           out.data(), out.size())
                             : 0;
    if (size > 0 && size < data.size()) {
      out.resize(size);
      out.shrink_to_fit();  // held until written: only what is stored
      packed.method = ZIP_CM_DEFLATE;
      packed.data = std::move(out);
      packed.packed_size = size;
      return packed;
    }
  }
  packed.data = std::move(data);
  packed.packed_size = packed.data.size();
  return packed;
}

uint64_t CompressorBytes(int level) {
  // What libdeflate allocates, rounded up to whole MiB: 0.67 MB up to level 9, 8.6 MiB for the
  // near-optimal parser of levels 10 to 12 (charging it 10 MiB let one compressor fewer run).
  return level >= 10 ? uint64_t{9} << 20 : uint64_t{1} << 20;
}

void Packed::Close() {
  // Swapping with an empty vector releases the allocation, where clear() would keep its capacity.
  std::vector<uint8_t>().swap(data);
  fd = dos::HostFile();
}

namespace {

bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& data) {
  const dos::HostFile file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return false;
  struct stat st {};
  bool ok = fstat(file.get(), &st) == 0;
  data.clear();
  // The size is only a hint to avoid regrowing; the loop reads to the end of the file, so one that
  // has grown or shrunk since fstat is still taken as read.
  data.reserve(ok ? static_cast<size_t>(st.st_size) : 0);
  uint8_t buffer[1 << 16];
  while (ok) {
    ssize_t got = read(file.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    data.insert(data.end(), buffer, buffer + got);
  }
  return ok;
}

}  // namespace

Packed PackFile(const std::filesystem::path& path, libdeflate_compressor* compressor) {
  std::vector<uint8_t> data;
  if (!ReadWholeFile(path, data)) {
    Packed failed;
    failed.error = "cannot read " + path.string();
    return failed;
  }
  return PackData(std::move(data), compressor);
}

namespace {

constexpr size_t kPackChunk = 1 << 18;
// Two chunks and zlib's deflate state (about 256 KiB at memLevel 8 with a 32 KiB window).
static_assert(2 * kPackChunk + (uint64_t{512} << 10) <= kStreamPackBytes);

dos::HostFile TemporaryFile(const std::filesystem::path& dir) {
  // O_TMPFILE gives a file without a name, but not every file system supports it. The fallback
  // makes a named file and unlinks it at once, so in both cases the space is released when the
  // descriptor closes.
  dos::HostFile file(open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (file) return file;
  std::string name = (dir / ".pkzip-spill-XXXXXX").string();
  file = dos::HostFile(mkostemp(name.data(), O_CLOEXEC));
  if (file) unlink(name.c_str());
  return file;
}

}  // namespace

Packed PackFileStreamed(const std::filesystem::path& path, int zlib_level,
                        const std::filesystem::path& spill_dir) {
  Packed packed;
  auto fail = [&](std::string why) {
    packed.Close();
    // A fresh result carries the error, so half-counted sizes and a partial CRC never reach the
    // caller.
    Packed failed;
    failed.error = std::move(why);
    return failed;
  };
  dos::HostFile in(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return fail("cannot read " + path.string());
  packed.fd = TemporaryFile(spill_dir);
  if (!packed.fd) {
    return fail("cannot create a temporary file in " + spill_dir.string());
  }
  z_stream z{};
  // Negative window bits select raw deflate, without the zlib header and trailer, which is the
  // form a ZIP entry holds.
  if (deflateInit2(&z, zlib_level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return fail("out of memory");
  std::vector<uint8_t> chunk(kPackChunk), out(kPackChunk);
  bool ok = true, read_ok = true;
  for (bool last = false; ok && !last;) {
    ssize_t got = read(in.get(), chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ok = read_ok = false;
      break;
    }
    // The end of the file still makes one pass with no input: the CRC and size do not change, but
    // Z_FINISH flushes what zlib holds back and ends the stream.
    last = got == 0;
    packed.crc = static_cast<uint32_t>(crc32(packed.crc, chunk.data(), static_cast<uInt>(got)));
    packed.size += static_cast<uint64_t>(got);
    z.next_in = chunk.data();
    z.avail_in = static_cast<uInt>(got);
    // A full output buffer may mean more is pending, so deflate is called again until it leaves
    // room. A Z_BUF_ERROR from a call with nothing left to do is harmless, hence only
    // Z_STREAM_ERROR counts as failure.
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      if (deflate(&z, last ? Z_FINISH : Z_NO_FLUSH) == Z_STREAM_ERROR) ok = false;
      size_t produced = out.size() - z.avail_out;
      packed.packed_size += produced;
      if (produced && !dos::WriteAll(packed.fd.get(), out.data(), produced)) ok = false;
    } while (ok && z.avail_out == 0);
  }
  deflateEnd(&z);
  if (!read_ok) return fail("cannot read " + path.string());
  if (!ok) return fail("cannot write a temporary file in " + spill_dir.string());
  packed.method = ZIP_CM_DEFLATE;
  // An empty file ends here too, since its deflate stream takes 2 bytes against 0. The descriptor
  // has been read to its end by now, so whoever serves it must read by offset.
  if (packed.packed_size >= packed.size) {  // deflate does not pay: the file itself, stored
    packed.fd = std::move(in);
    packed.method = ZIP_CM_STORE;
    packed.packed_size = packed.size;
  }
  return packed;
}

namespace {

struct SourceState {
  RawMember raw;
  std::shared_ptr<const void> owner;
  size_t offset = 0;
  size_t handed_back = 0;  // of mapped data
  zip_error_t error;
};

zip_int64_t ServeRaw(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* state = static_cast<SourceState*>(userdata);
  const RawMember& raw = state->raw;
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      // libzip may open a source more than once, so each open starts again from the first byte.
      state->offset = 0;
      state->handed_back = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      // At the end n is 0, which libzip takes as the end of the data.
      size_t n = std::min<size_t>(len, raw.data.size() - state->offset);
      if (n) std::memcpy(data, raw.data.data() + state->offset, n);
      state->offset += n;
      // Pages go back in runs of at least 6 MiB rather than after each read; the returned position
      // is where the next run starts.
      if (raw.mapped && state->offset - state->handed_back >= size_t{6} << 20)
        state->handed_back = HandBackPages(raw.data, state->handed_back, state->offset);
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT:
      return StatStored(raw, raw.data.size(), data, len, &state->error);
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&state->error, data, len);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&state->error);
      delete state;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_READABLE;
    default:
      zip_error_set(&state->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

zip_int64_t StatStored(const RawMember& raw, uint64_t stored_size, void* data, zip_uint64_t len,
                       zip_error_t* error) {
  // The macro checks that len can hold a zip_stat_t, and otherwise sets the error and gives null.
  auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, error);
  if (!st) return -1;
  zip_stat_init(st);
  st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
              ZIP_STAT_MTIME | ZIP_STAT_ENCRYPTION_METHOD;
  st->size = raw.size;
  st->comp_size = stored_size;
  st->comp_method = raw.method;
  st->crc = raw.crc;
  st->mtime = raw.mtime;
  st->encryption_method = ZIP_EM_NONE;
  return sizeof(*st);
}

zip_source_t* RawSource(zip_t* zip, const RawMember& raw, std::shared_ptr<const void> owner) {
  // The state copies the span, not the bytes, so owner must keep them alive until ZIP_SOURCE_FREE
  // deletes the state.
  auto* state = new SourceState{raw, std::move(owner), 0, 0, {}};
  zip_error_init(&state->error);
  zip_source_t* source = zip_source_function(zip, ServeRaw, state);
  // Without a source libzip will never send ZIP_SOURCE_FREE, so the state is released here.
  if (!source) {
    zip_error_fini(&state->error);
    delete state;
  }
  return source;
}

}  // namespace zipnav::ziplib
