// Sound through ALSA's default device, which desktops route to PipeWire or PulseAudio.
#include <alsa/asoundlib.h>

#include "platform/speaker/square_wave.h"
#include "platform/speaker/tone_speaker.h"

namespace zipnav {

namespace {

// ALSA reports its troubles on stderr, which is the screen here.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

class AudioOutput : public ToneOutput {
 public:
  explicit AudioOutput(snd_pcm_t* pcm) : pcm_(pcm) {}
  ~AudioOutput() override {
    snd_pcm_drain(pcm_);
    snd_pcm_close(pcm_);
  }
  void SetTone(unsigned hz) override { wave_.SetTone(hz); }
  void Advance(unsigned ms) override {
    const std::vector<int16_t> samples = wave_.Next(ms);
    size_t done = 0;
    while (done < samples.size()) {
      const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, samples.data() + done, samples.size() - done);
      if (n >= 0) {
        done += static_cast<size_t>(n);
      } else if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) {
        return;  // the device has gone: the delay still keeps its length
      }
    }
  }

 private:
  snd_pcm_t* pcm_;
  SquareWave wave_;
};

}  // namespace

OpenedOutput OpenAudioOutput() {
  snd_lib_error_set_handler(Quiet);
  snd_pcm_t* pcm = nullptr;
  int error = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0);
  if (error == 0) {
    error = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                               SquareWave::kSampleRate, 1, 50000);
  }
  if (error == 0) {
    // Start at the first sample: a 2 ms click must not wait for a full buffer.
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    error = snd_pcm_sw_params_current(pcm, sw);
    if (error == 0) error = snd_pcm_sw_params_set_start_threshold(pcm, sw, 1);
    if (error == 0) error = snd_pcm_sw_params(pcm, sw);
  }
  if (error != 0) {
    if (pcm) snd_pcm_close(pcm);
    return dos::Failure{std::string("audio output: ") + snd_strerror(error)};
  }
  return std::make_unique<AudioOutput>(pcm);
}

}  // namespace zipnav
