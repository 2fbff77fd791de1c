// The exact square-wave stream in a WAV file, for tests: every delay adds its samples.
#include <fcntl.h>

#include "platform/dos/host_file.h"
#include "platform/speaker/square_wave.h"
#include "platform/speaker/tone_speaker.h"

namespace zipnav {

namespace {

void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

std::string WavHeader(uint32_t data_bytes) {
  std::string h = "RIFF";
  PutLe(h, 36 + data_bytes, 4);
  h += "WAVEfmt ";
  PutLe(h, 16, 4);
  PutLe(h, 1, 2);  // PCM
  PutLe(h, 1, 2);  // mono
  PutLe(h, SquareWave::kSampleRate, 4);
  PutLe(h, SquareWave::kSampleRate * 2, 4);
  PutLe(h, 2, 2);
  PutLe(h, 16, 2);
  h += "data";
  PutLe(h, data_bytes, 4);
  return h;
}

class WavOutput : public ToneOutput {
 public:
  explicit WavOutput(dos::HostFile file) : file_(std::move(file)) {}
  void SetTone(unsigned hz) override { wave_.SetTone(hz); }
  void Advance(unsigned ms) override {
    std::string bytes;
    for (int16_t sample : wave_.Next(ms)) PutLe(bytes, static_cast<uint16_t>(sample), 2);
    // The header always tells the length so far: the file is whole even if we are killed.
    // A write that fails leaves the recording short; the sound goes on as if it had been
    // heard, as a speaker that failed would.
    const uint64_t at = WavHeader(0).size() + data_bytes_;
    const auto length = static_cast<uint32_t>(data_bytes_ + bytes.size());
    if (!dos::WriteAllAt(file_.get(), bytes, at) ||
        !dos::WriteAllAt(file_.get(), WavHeader(length), 0))
      return;
    data_bytes_ = length;
  }

 private:
  dos::HostFile file_;
  SquareWave wave_;
  uint32_t data_bytes_ = 0;
};

}  // namespace

OpenedOutput OpenWavOutput(const std::string& path) {
  dos::HostFile file(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file || !dos::WriteAll(file.get(), WavHeader(0))) return dos::HostFailure(path);
  return std::make_unique<WavOutput>(std::move(file));
}

}  // namespace zipnav
