// The speaker through wav:FILE: the stream's frequencies and lengths are those of the tones.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/speaker/tone_speaker.h"
#include "tests/support/headless.h"

namespace zipnav {
namespace {

constexpr double kRate = 44100;

std::vector<int16_t> ReadWav(const test::fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_GE(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  auto le = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
  };
  EXPECT_EQ(le(22, 2), 1u);      // mono
  EXPECT_EQ(le(24, 4), 44100u);  // rate
  EXPECT_EQ(le(34, 2), 16u);     // bits
  EXPECT_EQ(le(40, 4), bytes.size() - 44);
  std::vector<int16_t> samples;
  for (size_t at = 44; at + 1 < bytes.size(); at += 2) samples.push_back(static_cast<int16_t>(le(at, 2)));
  return samples;
}

// A stretch of the stream: its length, and its frequency measured by sign changes.
struct Stretch {
  bool sounding;
  size_t samples;
  double hz;
};

// Cuts the stream where it goes silent or sounding, and where the wave's half-period changes.
std::vector<Stretch> Stretches(const std::vector<int16_t>& s) {
  std::vector<Stretch> out;
  size_t i = 0;
  while (i < s.size()) {
    size_t j = i;
    if (s[i] == 0) {
      while (j < s.size() && s[j] == 0) ++j;
      out.push_back({false, j - i, 0});
      i = j;
      continue;
    }
    // Half-periods, until silence or a half-period that differs by more than a sample and a half.
    std::vector<size_t> halves;
    while (j < s.size() && s[j] != 0) {
      size_t k = j;
      while (k < s.size() && s[k] != 0 && (s[k] > 0) == (s[j] > 0)) ++k;
      const size_t half = k - j;
      if (halves.size() >= 2 && k < s.size() && s[k] != 0 &&
          std::abs(static_cast<double>(half) - static_cast<double>(halves[1])) > 1.5)
        break;
      halves.push_back(half);
      j = k;
    }
    const size_t crossings = halves.size() > 1 ? halves.size() - 1 : 0;
    const double inner = crossings > 0 ? static_cast<double>(j - i - halves.front() - halves.back()) : 0;
    const double hz = crossings > 1 ? kRate * (crossings - 1) / (2 * inner) : 0;
    out.push_back({true, j - i, hz});
    i = j;
  }
  return out;
}

struct WavSpeaker {
  test::TempDir dir;
  test::RecordingConsole console;
  test::fs::path path = dir.path() / "tones.wav";
  std::unique_ptr<Speaker> speaker = MakeSpeaker(console, "wav:" + path.string());
};

TEST(Speaker, WavStreamHasTheTonesFrequenciesAndLengths) {
  WavSpeaker w;
  AttentionTone(*w.speaker);
  w.speaker->Delay(50);
  ErrorTone(*w.speaker);
  w.speaker->Delay(50);
  ErrorBeep(*w.speaker);
  const std::vector<Stretch> got = Stretches(ReadWav(w.path));
  struct Want {
    bool sounding;
    double ms, hz;
  };
  const Want want[] = {{true, 200, 220}, {false, 50, 0}, {true, 200, 200},
                       {true, 300, 100}, {false, 50, 0}, {true, 100, 700}};
  ASSERT_EQ(got.size(), std::size(want));
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].sounding, want[i].sounding) << i;
    EXPECT_NEAR(got[i].samples, want[i].ms * kRate / 1000, 1.0) << i;
    EXPECT_NEAR(got[i].hz, want[i].hz, want[i].hz * 0.01) << i;
  }
  EXPECT_TRUE(w.console.lines.empty());
}

TEST(Speaker, KeyClickIsTwoMillisecondsOfTheFirstHalfWave) {
  WavSpeaker w;
  KeyClick(*w.speaker);
  const std::vector<int16_t> samples = ReadWav(w.path);
  ASSERT_EQ(samples.size(), 88u);  // 2 ms at 44.1 kHz
  for (int16_t sample : samples) EXPECT_GT(sample, 0);  // 220 Hz: half a wave is 100 samples
}

TEST(Speaker, EighteenHertzOrLessKeepsWhatTheSpeakerDid) {
  WavSpeaker w;
  w.speaker->Sound(440);
  w.speaker->Delay(20);
  w.speaker->Sound(18);  // still 440
  w.speaker->Delay(20);
  w.speaker->NoSound();
  w.speaker->Sound(0);  // still silent
  w.speaker->Delay(10);
  const std::vector<Stretch> got = Stretches(ReadWav(w.path));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NEAR(got[0].samples, 40 * kRate / 1000, 1.0);
  EXPECT_NEAR(got[0].hz, 440, 4.4);
  EXPECT_FALSE(got[1].sounding);
}

TEST(Speaker, DelayPresentsThePendingFrameFirst) {
  WavSpeaker w;
  w.speaker->Delay(1);
  EXPECT_EQ(w.console.frames, 1);
}

// Without a sound output a tone is skipped whole (it never reaches the delay clock, which
// would present a frame and wait); a delay keeps its work, since effects are seen.
TEST(Speaker, WithoutSoundOutputTonesAreSkippedAndDelaysKept) {
  test::RecordingConsole console;
  auto speaker = MakeSpeaker(console, "off");
  KeyClick(*speaker);
  AttentionTone(*speaker);
  ErrorTone(*speaker);
  ErrorBeep(*speaker);
  EXPECT_EQ(console.frames, 0);
  speaker->Delay(1);
  EXPECT_EQ(console.frames, 1);
  // The pause a message without a key wait stands for is a delay, kept.
  AttentionPause(*speaker);
  EXPECT_EQ(console.frames, 2);
  ErrorPause(*speaker);
  EXPECT_EQ(console.frames, 4);
}

TEST(Speaker, BadSettingsSayWhyAndStaySilent) {
  const char* settings[] = {"loud", "wav:", "wav:/nonexistent-dir/x.wav", "wav:/dev/full"};
  for (const char* setting : settings) {
    test::RecordingConsole console;
    auto speaker = MakeSpeaker(console, setting);
    ASSERT_NE(speaker, nullptr);
    speaker->Sound(440);
    speaker->Delay(1);
    ASSERT_EQ(console.lines.size(), 1u) << setting;
    EXPECT_TRUE(console.lines[0].starts_with("zipnav: no sound: ")) << console.lines[0];
  }
  test::RecordingConsole console;
  MakeSpeaker(console, "off");
  EXPECT_TRUE(console.lines.empty());
}

}  // namespace
}  // namespace zipnav
