#include "tests/support/headless.h"

#include <cstdio>
#include <fstream>
#include <random>

#include "platform/dos/cp437.h"
#include "platform/dos/seed.h"
#include "platform/keyboard/keys.h"

namespace zipnav::test {

void ScriptedKeyboard::Type(std::string_view text) {
  for (char c : text) Press(BiosCodeOfChar(static_cast<uint8_t>(c)));
}

void ScriptedKeyboard::Mouse(MouseEvent event) {
  keys_.push_back(key::kMouse);
  mice_.push_back(event);
}

uint16_t ScriptedKeyboard::Read(KeyMode mode) {
  console_.Present();
  ++waits_;
  if (!ahead_.empty() && ahead_.front().first <= pressed_) {
    const uint16_t key = ahead_.front().second;
    ahead_.pop_front();
    return key;
  }
  for (;;) {
    while (!actions_.empty() && actions_.front().first <= pressed_) {
      const std::function<void()> action = std::move(actions_.front().second);
      actions_.pop_front();
      action();
    }
    if (keys_.empty()) throw ScriptExhausted{};
    const uint16_t key = keys_.front();
    keys_.pop_front();
    ++pressed_;
    if (key != key::kMouse) return key;
    if (!mice_.empty()) {  // a bare Press(key::kMouse) repeats the last action
      mouse_ = mice_.front();
      mice_.pop_front();
    }
    if (mode == KeyMode::kCommandOrMouse) return key;
  }
}

void RecordingSpeaker::Sound(unsigned hz) {
  if (hz <= 18) return;
  tones_.push_back({clock_.now_ms(), hz});
}

void RecordingSpeaker::NoSound() { tones_.push_back({clock_.now_ms(), 0}); }

void RecordingSpeaker::Delay(unsigned ms) {
  console_.Present();
  clock_.Advance(ms);
}

int RecordingSpeaker::Clicks() const {
  int clicks = 0;
  // Writing i + 1 < size() avoids the unsigned wrap of size() - 1 on an empty list. A 220 Hz tone
  // at 100 ms followed by silence at 102 counts; silence at 103 does not.
  for (size_t i = 0; i + 1 < tones_.size(); ++i)
    if (tones_[i].hz == 220 && tones_[i + 1].hz == 0 &&
        tones_[i + 1].at_ms - tones_[i].at_ms == 2)
      ++clicks;
  return clicks;
}

TempDir::TempDir() {
  // A valid 8.3 name ("zn" and six hex digits), so the directory is seen under its own
  // name and never through an alias that other tests' directories could shift.
  std::random_device random;
  for (;;) {
    char name[9];
    std::snprintf(name, sizeof name, "zn%06x", static_cast<unsigned>(random() & 0xFFFFFF));
    path_ = fs::temp_directory_path() / name;
    std::error_code ec;
    // create_directory returns false for a name already taken, so a clash draws another number.
    if (fs::create_directory(path_, ec)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path TempDir::Write(const fs::path& relative, std::string_view contents) const {
  fs::path full = path_ / relative;
  fs::create_directories(full.parent_path());
  std::ofstream(full, std::ios::binary) << contents;
  return full;
}

namespace {
// The free space of a shared disk moves with every other program's writes; a screen taken
// before a command and one after must not differ by it.
class SteadyFreeSpaceMachine final : public dos::Machine {
 public:
  using Machine::Machine;
  int64_t FreeSpace(char drive = 0) const override {
    return DriveExists(drive ? drive : CurrentDrive()) ? kHeadlessFreeSpace : -1;
  }
};

std::unique_ptr<dos::Machine> MakeMachine(dos::Config config, const fs::path& drive_c) {
  // A drive C in the caller's config wins; drive_c() then still names the temporary directory.
  if (!config.drives.count('C')) config.drives['C'] = drive_c;
  return std::make_unique<SteadyFreeSpaceMachine>(std::move(config));
}
}  // namespace

Headless::Headless() : Headless(dos::Config{}) {}

// Members are built in declaration order, so the temporary directory exists before the machine,
// and the machine before platform_, whose initializer dereferences it.
Headless::Headless(dos::Config config)
    : dos(MakeMachine(std::move(config), drive_c_.path())),
      platform_{*dos, screen, keyboard, speaker, console} {}

std::string ScreenText(const Screen& screen) {
  std::string out;
  for (int row = 1; row <= kScreenRows; ++row) {
    out += Cp437ToUtf8(RowText(screen, row));
    out += '\n';
  }
  return out;
}

std::string RowText(const Screen& screen, int row, int col, int len) {
  std::string out;
  // Columns count from 1 and the right edge cuts the run short, so the result can be shorter than
  // len.
  for (int c = col; c < col + len && c <= kScreenColumns; ++c)
    out += static_cast<char>(screen.At(c, row).ch);
  return out;
}

std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

::testing::AssertionResult SeedBuiltDriveC(const fs::path& drive_c) {
  const dos::Result<void> seeded =
      dos::SeedDriveC(drive_c, ZIPNAV_BIN_DIR, fs::path(ZIPNAV_SOURCE_DIR) / "data");
  if (seeded) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "drive C not seeded: " << seeded.message();
}

void SilentWatch::Look() { shown_ = ScreenText(h_.screen).find(message_) != std::string::npos; }

}  // namespace zipnav::test
