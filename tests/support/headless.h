#pragma once
// The headless platform: the whole program runs on it in a test, with scripted keys, a
// virtual clock, a recording speaker and console, and a real DOS machine over a temporary
// directory.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace zipnav::test {

namespace fs = std::filesystem;

// Thrown when the program waits for a key after the script has run out: the test then
// looks at the state the program is in.
struct ScriptExhausted {};

class VirtualClock {
 public:
  uint64_t now_ms() const { return now_ms_; }
  void Advance(uint64_t ms) { now_ms_ += ms; }

 private:
  uint64_t now_ms_ = 0;
};

class ScriptedKeyboard : public Keyboard {
 public:
  explicit ScriptedKeyboard(Console& console) : console_(console) {}
  // A key that comes when the program waits for one.
  void Press(uint16_t code) { keys_.push_back(code); }
  // A mouse action: key::kMouse for a reader that asks for the mouse, nothing for others.
  void Mouse(MouseEvent event);
  void Type(std::string_view text);  // each character with its US-layout scan code
  // A key typed while the program is busy (a tool running, a sweep), once it has read the
  // keys pressed so far: KeyPressed finds it, and the next ReadKey reads it before any key
  // pressed later.
  void TypeAhead(uint16_t code) { ahead_.push_back({pressed_ + keys_.size(), code}); }
  // Something another process does meanwhile: run when the program waits for the key after
  // those pressed so far.
  void Then(std::function<void()> action) {
    actions_.push_back({pressed_ + keys_.size(), std::move(action)});
  }
  size_t Pending() const { return keys_.size() + ahead_.size(); }
  // The number of times the program waited for a key.
  int waits() const { return waits_; }

  uint16_t Read(KeyMode mode) override;
  bool KeyPressed() override {
    return !ahead_.empty() && ahead_.front().first <= pressed_;
  }

 private:
  Console& console_;
  std::deque<uint16_t> keys_;
  std::deque<MouseEvent> mice_;  // one for each key::kMouse in keys_
  std::deque<std::pair<size_t, uint16_t>> ahead_;  // typed once this many were read
  std::deque<std::pair<size_t, std::function<void()>>> actions_;  // the same for actions
  size_t pressed_ = 0;  // pressed keys read so far
  int waits_ = 0;
};

struct Tone {
  uint64_t at_ms;
  unsigned hz;  // 0: silence
  bool operator==(const Tone&) const = default;
};

class RecordingSpeaker : public Speaker {
 public:
  RecordingSpeaker(VirtualClock& clock, Console& console) : clock_(clock), console_(console) {}
  void Sound(unsigned hz) override;
  void NoSound() override;
  void Delay(unsigned ms) override;
  const std::vector<Tone>& tones() const { return tones_; }
  void Clear() { tones_.clear(); }
  // How many KeyClick tones (220 Hz for 2 ms) were sounded.
  int Clicks() const;

 private:
  VirtualClock& clock_;
  Console& console_;
  std::vector<Tone> tones_;
};

class RecordingConsole : public Console {
 public:
  void WriteLine(std::string_view line) override { lines.emplace_back(line); }
  // The clear goes among the lines as "<clear>".
  void ClearPlainScreen() override { lines.emplace_back("<clear>"); }
  void EnterFullScreen() override { full_screen = true; }
  void LeaveFullScreen() override { full_screen = false; }
  void Present() override { ++frames; }
  void Suspend() override { ++suspends; }
  void Resume() override {}
  void Repaint() override { ++repaints; }

  std::vector<std::string> lines;
  bool full_screen = false;
  int frames = 0;
  int suspends = 0;
  int repaints = 0;
};

// A temporary host directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  // Writes a file (parents created) and returns its path.
  fs::path Write(const fs::path& relative, std::string_view contents) const;

 private:
  fs::path path_;
};

// A host file's bytes, whole; empty when it cannot be read.
std::string ReadHostFile(const fs::path& path);

// Drive C laid out as an install lays it out, with the tools of this build and the shipped
// data files; a failure carries the reason.
::testing::AssertionResult SeedBuiltDriveC(const fs::path& drive_c);

// What every drive of the headless machine reports free, whatever the disk does meanwhile.
inline constexpr int64_t kHeadlessFreeSpace = int64_t{83'214} << 20;

// Everything of a headless run. Drive C is a fresh temporary directory; more drives can be
// mapped in the config before the machine is made.
class Headless {
 public:
  Headless();
  explicit Headless(dos::Config config);
  Platform& platform() { return platform_; }
  const fs::path& drive_c() const { return drive_c_.path(); }

 private:
  TempDir drive_c_;  // first: the machine is built over it

 public:
  VirtualClock clock;
  RecordingConsole console;
  Screen screen;
  ScriptedKeyboard keyboard{console};
  RecordingSpeaker speaker{clock, console};
  std::unique_ptr<dos::Machine> dos;

 private:
  Platform platform_;
};

// The headless console and speaker with Look() called each time a frame would go out (every
// present, repaint and delay), so a test sees each step of a running command as it was shown.
class FrameWatch : public Console, public Speaker {
 public:
  explicit FrameWatch(Headless& h) : h_(h) {}
  void WriteLine(std::string_view line) override { h_.console.WriteLine(line); }
  void ClearPlainScreen() override { h_.console.ClearPlainScreen(); }
  void EnterFullScreen() override { h_.console.EnterFullScreen(); }
  void LeaveFullScreen() override { h_.console.LeaveFullScreen(); }
  void Present() override { Look(); }
  void Suspend() override { h_.console.Suspend(); }
  void Resume() override { h_.console.Resume(); }
  void Repaint() override { Look(); }
  void Sound(unsigned hz) override { h_.speaker.Sound(hz); }
  void NoSound() override { h_.speaker.NoSound(); }
  void Delay(unsigned ms) override {
    Look();
    h_.speaker.Delay(ms);
  }

 protected:
  virtual void Look() = 0;
  Headless& h_;
};

// A speaker with no sound output, as ZIPNAV_SOUND=off gives: tones take no time. It counts
// the milliseconds of delay during which message stands on the screen.
class SilentWatch : public FrameWatch {
 public:
  SilentWatch(Headless& h, std::string message) : FrameWatch(h), message_(std::move(message)) {}
  void PlayTone(unsigned, unsigned) override {}
  void Delay(unsigned ms) override {
    FrameWatch::Delay(ms);
    if (shown_) shown_ms += ms;
  }
  unsigned shown_ms = 0;

 private:
  void Look() override;
  std::string message_;
  bool shown_ = false;
};

// A readable picture of the screen: one line per row, CP437 shown as UTF-8.
std::string ScreenText(const Screen& screen);
// One row's characters from col for len cells, as CP437 bytes.
std::string RowText(const Screen& screen, int row, int col = 1, int len = kScreenColumns);

}  // namespace zipnav::test
