#include "platform/speaker/square_wave.h"

namespace zipnav {

void SquareWave::SetTone(unsigned hz) {
  const unsigned divisor = hz == 0 ? 0 : (hz >= kTimerHz ? 1 : kTimerHz / hz);
  if (divisor == divisor_) return;
  divisor_ = divisor;
  tone_samples_ = 0;
}

std::vector<int16_t> SquareWave::Next(unsigned ms) {
  constexpr int16_t kLevel = 8192;  // a quarter of full scale: square waves are loud
  total_ms_ += ms;
  const uint64_t end = total_ms_ * kSampleRate / 1000;
  std::vector<int16_t> samples(end - total_samples_);
  total_samples_ = end;
  if (divisor_ == 0) return samples;
  for (int16_t& sample : samples) {
    const uint64_t ticks = tone_samples_++ * kTimerHz / kSampleRate;
    sample = ticks % divisor_ < divisor_ / 2 + divisor_ % 2 ? kLevel : -kLevel;
  }
  return samples;
}

}  // namespace zipnav
