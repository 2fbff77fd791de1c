#pragma once
// The speaker over a tone output (the console's PC speaker, an audio stream, a WAV file,
// or nothing). The speaker keeps the rules and the clock; the outputs only make sound.
#include <memory>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/dos/result.h"
#include "platform/speaker/speaker.h"

namespace zipnav {

class ToneOutput {
 public:
  virtual ~ToneOutput() = default;
  // From now on: a square wave of hz, or silence for 0.
  virtual void SetTone(unsigned hz) = 0;
  // The next ms milliseconds pass (a stream writes their samples).
  virtual void Advance(unsigned ms) = 0;
};

class ToneSpeaker : public Speaker {
 public:
  // A null output is silence. Delays keep their real length either way; tones take none.
  ToneSpeaker(Console& console, std::unique_ptr<ToneOutput> output);
  ~ToneSpeaker() override;
  void Sound(unsigned hz) override;
  void NoSound() override;
  void Delay(unsigned ms) override;
  void PlayTone(unsigned hz, unsigned ms) override;

 private:
  Console& console_;
  std::unique_ptr<ToneOutput> output_;
};

// An output, or why it could not be opened.
using OpenedOutput = dos::Result<std::unique_ptr<ToneOutput>>;
OpenedOutput OpenConsoleOutput();                     // KIOCSOUND on a Linux virtual console
OpenedOutput OpenAudioOutput();                       // ALSA's default device
OpenedOutput OpenWavOutput(const std::string& path);  // 44.1 kHz mono, 16 bits

// ZIPNAV_SOUND: auto (console, else audio, else silence), off, console, audio, wav:FILE.
// A backend asked for by name that cannot be had gives one line on the console and silence.
std::unique_ptr<Speaker> MakeSpeaker(Console& console, std::string_view setting);

}  // namespace zipnav
