#include "platform/speaker/speaker.h"

namespace zipnav {

namespace {
void Tone(Speaker& speaker, unsigned hz, unsigned ms) {
  speaker.Sound(hz);
  speaker.Delay(ms);
  speaker.NoSound();
}
}  // namespace

void KeyClick(Speaker& speaker) { Tone(speaker, 220, 2); }
void AttentionTone(Speaker& speaker) { Tone(speaker, 220, 200); }
void ErrorTone(Speaker& speaker) {
  Tone(speaker, 200, 200);
  Tone(speaker, 100, 300);
}
void ErrorBeep(Speaker& speaker) { Tone(speaker, 700, 100); }

}  // namespace zipnav
