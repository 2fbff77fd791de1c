#include "arjlib/arj.h"

#include <zlib.h>

#include <cerrno>

#include "arjlib/decode.h"

namespace zipnav::arj {

namespace {

constexpr size_t kMaxBasicHeader = 2600;
constexpr uint8_t kUnixHost = 2;
constexpr uint8_t kDirectoryType = 3;
constexpr uint8_t kBinaryType = 0, kTextType = 1;

uint32_t Get16(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8;
}
uint32_t Get32(const std::string& s, size_t at) { return Get16(s, at) | Get16(s, at + 2) << 16; }

// The text up to its NUL from `at`, and the position after the NUL (npos when none).
std::string CString(const std::string& s, size_t& at) {
  size_t end = s.find('\0', at);
  if (end == std::string::npos) {
    at = std::string::npos;
    return {};
  }
  std::string text = s.substr(at, end - at);
  at = end + 1;
  return text;
}

bool ReadExactly(FILE* file, void* buf, size_t size) {
  return std::fread(buf, 1, size, file) == size;
}

// CRC-32 over the bytes a file source passes on.
class CrcSink : public oldarchive::Sink {
 public:
  explicit CrcSink(oldarchive::Sink& next) : next_(next) {}
  bool Write(std::span<const uint8_t> bytes) override {
    crc_ = crc32_z(crc_, bytes.data(), bytes.size());
    return next_.Write(bytes);
  }
  uint32_t Crc() const { return static_cast<uint32_t>(crc_); }

 private:
  oldarchive::Sink& next_;
  uLong crc_ = crc32_z(0, nullptr, 0);
};

}  // namespace

bool ArjArchive::ReadHeader(Header& header) {
  uint8_t start[4];
  const size_t got = std::fread(start, 1, 4, file_.get());
  if (got == 0) {
    damage_ = "archive cut short, no end mark";
    return false;
  }
  if (got < 2 || start[0] != 0x60 || start[1] != 0xEA) {
    damage_ = "damaged header, the members after it cannot be read";
    return false;
  }
  if (got < 4) {
    damage_ = "archive cut short in a header";
    return false;
  }
  const size_t size = start[2] | static_cast<size_t>(start[3]) << 8;
  header.end = size == 0;
  if (header.end) return true;
  if (size > kMaxBasicHeader) {
    damage_ = "damaged header, the members after it cannot be read";
    return false;
  }
  header.basic.resize(size);
  uint8_t crc_bytes[4];
  if (!ReadExactly(file_.get(), header.basic.data(), size) || !ReadExactly(file_.get(), crc_bytes, 4)) {
    damage_ = "archive cut short in a header";
    return false;
  }
  const uint32_t stored = crc_bytes[0] | crc_bytes[1] << 8 | crc_bytes[2] << 16 |
                          static_cast<uint32_t>(crc_bytes[3]) << 24;
  const auto* bytes = reinterpret_cast<const Bytef*>(header.basic.data());
  if (crc32_z(crc32_z(0, nullptr, 0), bytes, size) != stored) {
    damage_ = "header CRC error, the members after it cannot be read";
    return false;
  }
  // Extended headers: none is used by any version; each is skipped with its CRC.
  for (;;) {
    uint8_t ext[2];
    if (!ReadExactly(file_.get(), ext, 2)) {
      damage_ = "archive cut short in a header";
      return false;
    }
    const unsigned ext_size = ext[0] | ext[1] << 8;
    if (ext_size == 0) break;
    if (fseeko(file_.get(), ext_size + 4, SEEK_CUR) != 0) {
      damage_ = "archive cut short in a header";
      return false;
    }
  }
  if (header.basic.size() < 30 || static_cast<uint8_t>(header.basic[0]) > header.basic.size()) {
    damage_ = "damaged header, the members after it cannot be read";
    return false;
  }
  return true;
}

dos::Result<std::unique_ptr<ArjArchive>> ArjArchive::Open(const std::filesystem::path& path) {
  auto archive = std::unique_ptr<ArjArchive>(new ArjArchive);
  archive->file_.reset(std::fopen(path.c_str(), "rb"));
  if (!archive->file_) return dos::Failure{"cannot open the archive", errno};
  Header main;
  if (!archive->ReadHeader(main) || main.end) return dos::Failure{"not an ARJ archive"};
  const uint8_t flags = static_cast<uint8_t>(main.basic[4]);
  if (flags & kVolumeFlag)
    return dos::Failure{"multi-volume archive: its volumes cannot be extracted one by one"};
  size_t at = static_cast<uint8_t>(main.basic[0]);
  CString(main.basic, at);
  if (at != std::string::npos) archive->comment_ = CString(main.basic, at);
  return archive;
}

const oldarchive::Member* ArjArchive::Next() {
  for (;;) {
    if (ended_) return nullptr;
    if (data_start_ != 0 && fseeko(file_.get(), data_start_ + static_cast<off_t>(member_.packed_size),
                                   SEEK_SET) != 0) {
      damage_ = "archive cut short";
      ended_ = true;
      return nullptr;
    }
    Header header;
    if (!ReadHeader(header) || header.end) {
      ended_ = true;
      return nullptr;
    }
    const std::string& h = header.basic;
    data_start_ = ftello(file_.get());
    member_ = {};
    member_.packed_size = Get32(h, 12);
    unpacked_ = false;
    const uint8_t flags = static_cast<uint8_t>(h[4]);
    const uint8_t type = static_cast<uint8_t>(h[6]);
    if (flags & (kVolumeFlag | kExtFileFlag)) {
      damage_ = "a member continues in another volume: multi-volume archives are not supported";
      ended_ = true;
      return nullptr;
    }
    if (type != kBinaryType && type != kTextType && type != kDirectoryType) continue;  // labels
    size_t at = static_cast<uint8_t>(h[0]);
    member_.raw_name = CString(h, at);
    if (at == std::string::npos) {
      damage_ = "damaged header, the members after it cannot be read";
      ended_ = true;
      return nullptr;
    }
    member_.unix_host = static_cast<uint8_t>(h[3]) == kUnixHost;
    member_.directory = type == kDirectoryType;
    method_ = static_cast<uint8_t>(h[5]);
    // ARJ for Unix stores the time as Unix seconds, every other host as a DOS date and time.
    member_.mtime = member_.unix_host ? Get32(h, 8) : oldarchive::DosTimeToUnix(Get32(h, 8));
    member_.original_size = Get32(h, 16);
    member_.crc = Get32(h, 20);
    member_.method = member_.directory ? "dir" : std::to_string(method_);
    if (flags & kGarbledFlag) member_.refusal = "garbled (password protected)";
    else if (method_ > 4) member_.refusal = "unknown method " + std::to_string(method_);
    return &member_;
  }
}

dos::Result<void> ArjArchive::Unpack(oldarchive::Sink& sink) {
  if (unpacked_ || data_start_ == 0 || fseeko(file_.get(), data_start_, SEEK_SET) != 0)
    return dos::Failure{"cannot read the member"};
  unpacked_ = true;
  CrcSink crc(sink);
  oldarchive::Window window(crc, member_.original_size);
  oldarchive::FileSource source(file_.get(), member_.packed_size);
  if (method_ == 0 && member_.packed_size != member_.original_size)
    return dos::Failure{"stored size does not match"};
  const oldarchive::Result result = Decode(method_, source, window);
  return oldarchive::DecodeVerdict(result, window, member_, crc.Crc());
}

}  // namespace zipnav::arj
