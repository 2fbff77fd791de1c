#pragma once
// The PC speaker and the delay clock. A request of 18 Hz or less is ignored: the speaker
// keeps doing what it did.
#include <cstdint>

namespace zipnav {

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void Sound(unsigned hz) = 0;
  virtual void NoSound() = 0;
  // Waits ms milliseconds (the presenter sends the pending frame first, so effects show).
  virtual void Delay(unsigned ms) = 0;
  // Sounds hz for ms. A speaker with no sound output makes it cost no time: a tone is only
  // heard, where a delay is also seen.
  virtual void PlayTone(unsigned hz, unsigned ms) {
    Sound(hz);
    Delay(ms);
    NoSound();
  }
};

// The three tones of the dialogue.
void KeyClick(Speaker& speaker);       // 220 Hz, 2 ms
void AttentionTone(Speaker& speaker);  // 220 Hz, 200 ms
void ErrorTone(Speaker& speaker);      // 200 Hz 200 ms, then 100 Hz 300 ms
// The toolkit's error beep: 700 Hz, 100 ms.
void ErrorBeep(Speaker& speaker);
// The attention tone as a pause that keeps its length with no sound output too: a message
// that does not wait for a key stays this long, to be read.
void AttentionPause(Speaker& speaker);
// The same for the error tone.
void ErrorPause(Speaker& speaker);

}  // namespace zipnav
