// The headless platform itself: scripted keys, the virtual clock and the recorded tones.
#include <gtest/gtest.h>

#include "app/program.h"
#include "platform/keyboard/keys.h"
#include "tests/support/headless.h"

namespace zipnav::test {
namespace {

TEST(Headless, ToneLengthsFollowTheVirtualClock) {
  Headless h;
  KeyClick(h.speaker);
  ErrorTone(h.speaker);
  // Each pair is a time on the virtual clock and a pitch, 0 being silence: the click sounds from 0
  // to 2, then the error tone plays 200 until 202 and 100 until 502.
  const std::vector<Tone> expected = {{0, 220}, {2, 0}, {2, 200}, {202, 0}, {202, 100}, {502, 0}};
  EXPECT_EQ(h.speaker.tones(), expected);
  EXPECT_EQ(h.speaker.Clicks(), 1);
}

TEST(Headless, ScriptRunningOutStopsTheProgram) {
  Headless h;
  EXPECT_THROW(h.keyboard.ReadKey(), ScriptExhausted);
}

TEST(Headless, TypedTextGetsUsScanCodes) {
  // A key is the scan code in the high byte and the character in the low one: 'a' and 'A' share
  // 0x1E and differ only in 0x61 and 0x41.
  Headless h;
  h.keyboard.Type("aA1 ");
  EXPECT_EQ(h.keyboard.ReadKey(), 0x1E61);
  EXPECT_EQ(h.keyboard.ReadKey(), 0x1E41);
  EXPECT_EQ(h.keyboard.ReadKey(), 0x0231);
  EXPECT_EQ(h.keyboard.ReadKey(), 0x3920);
}

TEST(Headless, ReadCharSplitsExtendedKeys) {
  Headless h;
  h.keyboard.Press(key::kF1);
  h.keyboard.Press('y');
  EXPECT_EQ(h.keyboard.ReadChar(), 0);
  EXPECT_EQ(h.keyboard.ReadChar(), 0x3B);
  EXPECT_EQ(h.keyboard.ReadChar(), 'y');
}

TEST(Keys, ControlLettersKeepTheirOwnScanCodes) {
  // Ctrl+H and Backspace both carry character 8; only the scan code, 0x23 here, tells them apart.
  EXPECT_EQ(key::Ctrl('h'), 0x2308);
  EXPECT_EQ(key::Ctrl('K'), 0x250B);
  EXPECT_EQ(key::Alt('r'), key::kAltR);
  EXPECT_EQ(BiosCodeOfChar('\b'), key::kBackspace);
}

}  // namespace
}  // namespace zipnav::test
