#include "platform/speaker/speaker.h"

namespace zipnav {

void KeyClick(Speaker& speaker) { speaker.PlayTone(220, 2); }
void AttentionTone(Speaker& speaker) { speaker.PlayTone(220, 200); }
void ErrorTone(Speaker& speaker) {
  speaker.PlayTone(200, 200);
  speaker.PlayTone(100, 300);
}
void ErrorBeep(Speaker& speaker) { speaker.PlayTone(700, 100); }
void AttentionPause(Speaker& speaker) {
  speaker.Sound(220);
  speaker.Delay(200);
  speaker.NoSound();
}
void ErrorPause(Speaker& speaker) {
  speaker.Sound(200);
  speaker.Delay(200);
  speaker.NoSound();
  speaker.Sound(100);
  speaker.Delay(300);
  speaker.NoSound();
}

}  // namespace zipnav
