#include "platform/speaker/tone_speaker.h"

#include <chrono>
#include <thread>

namespace zipnav {

ToneSpeaker::ToneSpeaker(Console& console, std::unique_ptr<ToneOutput> output)
    : console_(console), output_(std::move(output)) {}

ToneSpeaker::~ToneSpeaker() {
  if (output_) output_->SetTone(0);
}

void ToneSpeaker::Sound(unsigned hz) {
  if (hz <= 18) return;  // the speaker keeps doing what it did
  if (output_) output_->SetTone(hz);
}

void ToneSpeaker::NoSound() {
  if (output_) output_->SetTone(0);
}

void ToneSpeaker::Delay(unsigned ms) {
  console_.Present();  // so every step of an effect shows
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  if (output_) output_->Advance(ms);
  std::this_thread::sleep_until(end);
}

void ToneSpeaker::PlayTone(unsigned hz, unsigned ms) {
  if (!output_) return;
  Speaker::PlayTone(hz, ms);
}

std::unique_ptr<Speaker> MakeSpeaker(Console& console, std::string_view setting) {
  auto speaker = [&](std::unique_ptr<ToneOutput> output) {
    return std::make_unique<ToneSpeaker>(console, std::move(output));
  };
  auto named = [&](OpenedOutput opened) {
    if (!opened) {
      console.WriteLine("zipnav: no sound: " + opened.message());
      return speaker(nullptr);
    }
    return speaker(std::move(*opened));
  };
  if (setting.empty() || setting == "auto") {
    OpenedOutput opened = OpenConsoleOutput();
    if (!opened) opened = OpenAudioOutput();
    return speaker(opened ? std::move(*opened) : nullptr);
  }
  if (setting == "off") return speaker(nullptr);
  if (setting == "console") return named(OpenConsoleOutput());
  if (setting == "audio") return named(OpenAudioOutput());
  if (setting.starts_with("wav:") && setting.size() > 4)
    return named(OpenWavOutput(std::string(setting.substr(4))));
  console.WriteLine("zipnav: no sound: ZIPNAV_SOUND=" + std::string(setting) +
                    " is none of auto, off, console, audio, wav:FILE");
  return speaker(nullptr);
}

}  // namespace zipnav
