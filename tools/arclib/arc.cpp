#include "arclib/arc.h"

#include <cerrno>

#include "arclib/decode.h"
#include "lha/crc16.h"

namespace zipnav::arc {

namespace {

constexpr uint8_t kMark = 0x1A;
constexpr size_t kNameField = 13;
// Mark, method, name, packed size, date, time, CRC, original size (absent for method 1).
constexpr size_t kHeaderSize = 2 + kNameField + 4 + 2 + 2 + 2 + 4;

uint32_t Get16(const uint8_t* p) { return p[0] | static_cast<uint32_t>(p[1]) << 8; }
uint32_t Get32(const uint8_t* p) { return Get16(p) | Get16(p + 2) << 16; }

class CrcSink : public oldarchive::Sink {
 public:
  explicit CrcSink(oldarchive::Sink& next) : next_(next) {}
  bool Write(std::span<const uint8_t> bytes) override {
    crc_ = lha::UpdateCrc16(crc_, bytes.data(), bytes.size());
    return next_.Write(bytes);
  }
  uint16_t Crc() const { return crc_; }

 private:
  oldarchive::Sink& next_;
  uint16_t crc_ = 0;
};

}  // namespace

dos::Result<std::unique_ptr<ArcArchive>> ArcArchive::Open(const std::filesystem::path& path) {
  auto archive = std::unique_ptr<ArcArchive>(new ArcArchive);
  archive->file_.reset(std::fopen(path.c_str(), "rb"));
  if (!archive->file_) return dos::Failure{"cannot open the archive", errno};
  const int first = std::fgetc(archive->file_.get());
  if (first != kMark) return dos::Failure{"not an ARC archive"};
  std::rewind(archive->file_.get());
  return archive;
}

const oldarchive::Member* ArcArchive::Next() {
  if (ended_) return nullptr;
  if (data_start_ != 0 &&
      fseeko(file_.get(), data_start_ + static_cast<off_t>(member_.packed_size), SEEK_SET) != 0) {
    damage_ = "archive cut short";
    ended_ = true;
    return nullptr;
  }
  uint8_t h[kHeaderSize];
  const size_t got = std::fread(h, 1, 2, file_.get());
  ended_ = true;
  if (got == 0) {
    damage_ = "archive cut short, no end mark";
    return nullptr;
  }
  if (h[0] != kMark) {
    damage_ = "damaged header, the members after it cannot be read";
    return nullptr;
  }
  if (got < 2) {
    damage_ = "archive cut short in a header";
    return nullptr;
  }
  const int method = h[1];
  if (method == 0) return nullptr;  // the end mark; anything after it is not ours
  const size_t rest = (method == 1 ? kHeaderSize - 4 : kHeaderSize) - 2;
  if (std::fread(h + 2, 1, rest, file_.get()) != rest) {
    damage_ = "archive cut short in a header";
    return nullptr;
  }
  ended_ = false;
  const uint8_t* name = h + 2;
  size_t length = 0;
  while (length < kNameField && name[length]) ++length;
  member_ = {};
  member_.raw_name.assign(reinterpret_cast<const char*>(name), length);
  member_.packed_size = Get32(h + 15);
  member_.mtime = oldarchive::DosTimeToUnix(Get16(h + 19) << 16 | Get16(h + 21));
  member_.crc = Get16(h + 23);
  member_.original_size = method == 1 ? member_.packed_size : Get32(h + 25);
  member_.method = MethodName(method);
  if (!KnownMethod(method)) {
    member_.method = "#" + std::to_string(method);
    member_.refusal = "unknown method " + std::to_string(method);
  }
  method_ = method;
  data_start_ = ftello(file_.get());
  unpacked_ = false;
  return &member_;
}

dos::Result<void> ArcArchive::Unpack(oldarchive::Sink& sink) {
  if (unpacked_ || data_start_ == 0 || fseeko(file_.get(), data_start_, SEEK_SET) != 0)
    return dos::Failure{"cannot read the member"};
  unpacked_ = true;
  CrcSink crc(sink);
  oldarchive::Window window(crc, member_.original_size);
  oldarchive::FileSource source(file_.get(), member_.packed_size);
  const oldarchive::Result result = Decode(method_, source, window);
  return oldarchive::DecodeVerdict(result, window, member_, crc.Crc());
}

}  // namespace zipnav::arc
