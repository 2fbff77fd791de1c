// The exact square-wave stream in a WAV file, for tests: every delay adds its samples.
#include <cerrno>
#include <cstdio>
#include <cstring>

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
  explicit WavOutput(std::FILE* file) : file_(file) {}
  ~WavOutput() override { std::fclose(file_); }
  void SetTone(unsigned hz) override { wave_.SetTone(hz); }
  void Advance(unsigned ms) override {
    std::string bytes;
    for (int16_t sample : wave_.Next(ms)) PutLe(bytes, static_cast<uint16_t>(sample), 2);
    data_bytes_ += static_cast<uint32_t>(bytes.size());
    std::fseek(file_, 0, SEEK_END);
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    // The header always tells the length so far: the file is whole even if we are killed.
    const std::string header = WavHeader(data_bytes_);
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(header.data(), 1, header.size(), file_);
    std::fflush(file_);
  }

 private:
  std::FILE* file_;
  SquareWave wave_;
  uint32_t data_bytes_ = 0;
};

}  // namespace

OpenedOutput OpenWavOutput(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return dos::HostFailure(path);
  const std::string header = WavHeader(0);
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size() || std::fflush(file) != 0) {
    const dos::Failure failure = dos::HostFailure(path);
    std::fclose(file);
    return failure;
  }
  return std::make_unique<WavOutput>(file);
}

}  // namespace zipnav
