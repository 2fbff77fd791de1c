#pragma once
// The PC speaker's square wave as 44.1 kHz samples: the timer chip divides 1193182 Hz by a
// whole number, so a tone sounds at the frequency that division gives.
#include <cstdint>
#include <vector>

namespace zipnav {

class SquareWave {
 public:
  static constexpr unsigned kSampleRate = 44100;
  static constexpr unsigned kTimerHz = 1193182;

  // 0 is silence. A new frequency starts its wave afresh; the same one carries on.
  void SetTone(unsigned hz);
  // The samples of the next ms milliseconds; lengths never drift over many calls.
  std::vector<int16_t> Next(unsigned ms);

 private:
  unsigned divisor_ = 0;
  uint64_t tone_samples_ = 0;  // since the tone started
  uint64_t total_ms_ = 0;
  uint64_t total_samples_ = 0;
};

}  // namespace zipnav
