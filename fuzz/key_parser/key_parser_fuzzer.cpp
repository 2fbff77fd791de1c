// Terminal bytes, split anywhere by the escape delay, through the key parser and the BIOS
// code table: every call ends, consumes what it reads, and gives a well-formed key or none.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/keyboard/bios_keys.h"
#include "platform/keyboard/key_parser.h"

namespace {

// Bytes from the fuzzer; the escape delay passes (Get gives -1 once) after every byte whose
// bit is set in the split mask, as when a terminal's bytes arrive in separate reads.
class SplitInput : public zipnav::ByteInput {
 public:
  SplitInput(std::string bytes, uint64_t splits) : bytes_(std::move(bytes)), splits_(splits) {}
  int Get() override {
    if (pause_) {
      pause_ = false;
      return -1;
    }
    if (pos_ >= bytes_.size()) return -1;
    const size_t at = pos_++;
    pause_ = (splits_ >> (at % 64)) & 1;
    return static_cast<uint8_t>(bytes_[at]);
  }
  void Unget(uint8_t byte) override {
    // A byte put back is the one just read: the parser never invents input.
    if (pos_ == 0 || static_cast<uint8_t>(bytes_[pos_ - 1]) != byte) std::abort();
    --pos_;
    pause_ = false;
  }
  bool AtEnd() const { return pos_ >= bytes_.size() && !pause_; }
  size_t pos() const { return pos_; }

 private:
  std::string bytes_;
  uint64_t splits_;
  size_t pos_ = 0;
  bool pause_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const uint64_t splits = provider.ConsumeIntegral<uint64_t>();
  SplitInput input(provider.ConsumeRemainingBytesAsString(), splits);
  size_t calls = 0;
  while (!input.AtEnd()) {
    const size_t before = input.pos();
    const std::optional<zipnav::KeyEvent> key = zipnav::ParseKey(input).key();
    // Every call that finds a byte takes at least one; none loops or stalls.
    if (input.pos() == before && !key && ++calls > 2) std::abort();
    if (input.pos() != before) calls = 0;
    if (!key) continue;
    if (key->key == zipnav::Key::Char &&
        (key->ch > 0x10FFFF || (key->ch >= 0xD800 && key->ch <= 0xDFFF)))
      std::abort();
    if (key->mods & ~(zipnav::kModShift | zipnav::kModAlt | zipnav::kModCtrl)) std::abort();
    (void)zipnav::BiosCode(*key);
  }
  return 0;
}
