// The read-only screens on the headless platform: what they show while they wait, what they
// leave behind, the keys and tones, and the members password.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host_settings.h"
#include "platform/keyboard/keys.h"
#include "tests/ui/screen_checks.h"
#include "tests/support/headless.h"
#include "ui/images.h"
#include "ui/info_screens.h"

namespace zipnav::test {
namespace {

// A screen no image looks like: every cell different.
void FillWithPattern(Screen& screen) {
  for (int i = 0; i < kScreenCells; ++i)
    screen.Cells()[static_cast<size_t>(i)] =
        Cell{static_cast<uint8_t>('!' + i % 90), static_cast<uint8_t>(i % 127 + 1)};
}

std::vector<Cell> CellsOf(const Screen& screen) {
  return {screen.Cells().begin(), screen.Cells().end()};
}

TEST(ShowImageScreen, ShowsTheImageBetweenRows1And25UntilAKey) {
  Headless h;
  FillWithPattern(h.screen);
  const std::vector<Cell> before = CellsOf(h.screen);
  EXPECT_THROW(ShowImageScreen(h.platform(), MainHelpImage()), ScriptExhausted);
  const Screen image = Drawn(MainHelpImage(), 160);
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenColumns; ++col) {
      const Cell want = row == 1 || row == 25
                            ? before[static_cast<size_t>((row - 1) * 80 + col - 1)]
                            : image.At(col, row);
      ASSERT_EQ(h.screen.At(col, row), want) << col << "," << row;
    }
  EXPECT_EQ(h.speaker.tones().size(), 0u);
}

TEST(ShowImageScreen, GivesBackEveryCellAndClicksOnce) {
  for (auto image : {MainHelpImage, InfoImage, DescriptionHelpImage, GreetingsImage}) {
    Headless h;
    FillWithPattern(h.screen);
    h.screen.SetCursor(12, 7);
    const std::vector<Cell> before = CellsOf(h.screen);
    h.keyboard.Press(key::kF1);
    ShowImageScreen(h.platform(), image());
    EXPECT_EQ(CellsOf(h.screen), before);
    EXPECT_EQ(h.keyboard.waits(), 1);
    EXPECT_EQ(h.speaker.Clicks(), 1);
    EXPECT_EQ(h.speaker.tones().size(), 2u);
    EXPECT_EQ(h.screen.CursorCol(), 12);
    EXPECT_EQ(h.screen.CursorRow(), 7);
    EXPECT_EQ(h.screen.Window(), Rect{});
  }
}

struct SplashCase {
  const char* argument;
  bool shown;
};

class Splash : public ::testing::TestWithParam<SplashCase> {};

TEST_P(Splash, OnlyExactlyDashNSkipsIt) {
  Headless h;
  FillWithPattern(h.screen);
  const std::vector<Cell> before = CellsOf(h.screen);
  h.keyboard.Press(key::kEnter);
  ShowSplash(h.platform(), GetParam().argument);
  EXPECT_EQ(h.keyboard.waits(), GetParam().shown ? 1 : 0);
  if (!GetParam().shown) { EXPECT_EQ(CellsOf(h.screen), before); }
  EXPECT_TRUE(h.speaker.tones().empty()) << "the splash sounds nothing";
}

INSTANTIATE_TEST_SUITE_P(FirstArgument, Splash,
                         ::testing::Values(SplashCase{"-n", false}, SplashCase{"", true},
                                           SplashCase{"-N", true}, SplashCase{"-nx", true},
                                           SplashCase{"n", true}, SplashCase{"-v", true}));

TEST(Splash, ArtOnAScreenClearedToWhiteOnBlack) {
  Headless h;
  FillWithPattern(h.screen);
  h.keyboard.Press(key::kSpace);
  ShowSplash(h.platform(), "");
  const Screen art = Drawn(SplashImage(), 160);
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenColumns; ++col) {
      const Cell drawn = art.At(col, row);
      const Cell want = drawn == kUnwritten ? Cell{' ', 0x0F} : drawn;
      ASSERT_EQ(h.screen.At(col, row), want) << col << "," << row;
    }
  EXPECT_EQ(h.screen.GetCursorShape(), CursorShape::Hidden);
}

TEST(ClearWorkArea, BlanksRows2To24Only) {
  Screen screen;
  FillWithPattern(screen);
  const std::vector<Cell> before = CellsOf(screen);
  ClearWorkArea(screen);
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenColumns; ++col) {
      const Cell want = row == 1 || row == 25
                            ? before[static_cast<size_t>((row - 1) * 80 + col - 1)]
                            : Cell{' ', 0x0F};
      ASSERT_EQ(screen.At(col, row), want);
    }
}

// The members check value as the host settings read it from ZIPNAV_MEMBERS_CHECK.
class MembersScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    FillWithPattern(h.screen);
    before_ = CellsOf(h.screen);
  }
  void SetCheck(const std::string& value) {
    check_ = ReadHostSettings([&](const char* name) {
               return std::string_view(name) == "ZIPNAV_MEMBERS_CHECK" ? value.c_str() : nullptr;
             }).members_check;
  }
  static std::string SumOf(std::string_view text) {
    unsigned sum = 0;
    for (char c : text) sum += static_cast<uint8_t>(c);
    return std::to_string(sum);
  }
  // Types the password and Enter, then runs the screen to its last wait (no key left).
  void EnterPassword(std::string_view password) {
    h.keyboard.Type(password);
    h.keyboard.Press(key::kEnter);
    EXPECT_THROW(ShowMembersScreen(ui, check_), ScriptExhausted);
  }

  Headless h;
  Ui ui{h.platform()};
  std::vector<Cell> before_;
  std::optional<uint16_t> check_;
};

// A sweep recorded as one glide: every audible step's tone in order, step_ms apart; i moves
// past them.
void ExpectSweep(const std::vector<Tone>& tones, size_t& i, std::vector<unsigned> steps,
                 unsigned step_ms) {
  ASSERT_LE(i + steps.size() + 1, tones.size());
  const uint64_t start = tones[i].at_ms;
  for (size_t k = 0; k < steps.size(); ++k, ++i) {
    ASSERT_EQ(tones[i].hz, steps[k]) << "step " << k;
    ASSERT_EQ(tones[i].at_ms, start + k * step_ms) << "step " << k;
  }
}

std::vector<unsigned> Steps(unsigned from, unsigned to, int by) {
  std::vector<unsigned> out;
  for (int hz = static_cast<int>(from);; hz += by) {
    out.push_back(static_cast<unsigned>(hz));
    if (hz == static_cast<int>(to)) break;
  }
  return out;
}

TEST_F(MembersScreen, FieldShowsOneAsteriskPerCharacter) {
  h.keyboard.Type("s3cr t");
  EXPECT_THROW(ShowMembersScreen(ui, check_), ScriptExhausted);
  ExpectText(h.screen, 32, 13, "\xD5", 0x4C);
  ExpectText(h.screen, 34, 14, "[******     ]", kAnyAttr);
  ExpectText(h.screen, 35, 14, "******     ", 0x4F);
  const std::string shown = ScreenText(h.screen);
  EXPECT_EQ(shown.find("s3cr"), std::string::npos);
}

TEST_F(MembersScreen, RightPasswordShowsTheImageWithTwoSweeps) {
  SetCheck(SumOf("quillar"));
  EnterPassword("quillar");
  // Rows 2-24 cleared to 0x0F under the image; rows 1 and 25 as they were.
  const Screen art = Drawn(MembersImage(), 160);
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenColumns; ++col) {
      const size_t i = static_cast<size_t>((row - 1) * 80 + col - 1);
      Cell want = art.At(col, row) != kUnwritten ? art.At(col, row) : Cell{' ', 0x0F};
      if (row == 1 || row == 25) want = before_[i];
      ASSERT_EQ(h.screen.At(col, row), want) << col << "," << row;
    }

  // After the popup's closing click: the rising glide from 20 Hz (10 Hz is below the
  // floor), silence, the falling glide down to 20 Hz, silence.
  const std::vector<Tone> tones = h.speaker.tones();
  size_t i = 0;
  while (i < tones.size() && tones[i].hz != 20) ++i;
  const uint64_t rise = tones.at(i).at_ms;
  ExpectSweep(tones, i, Steps(20, 1000, 10), 5);
  EXPECT_EQ(tones.at(i), (Tone{rise + 98 * 5 + 5, 0}));
  ++i;
  const uint64_t fall = tones.at(i).at_ms;
  EXPECT_EQ(fall, rise + 100 * 5 - 5);
  ExpectSweep(tones, i, Steps(1000, 20, -10), 5);
  EXPECT_EQ(tones.at(i), (Tone{fall + 99 * 5 + 5, 0}));
  EXPECT_EQ(i + 1, tones.size());
}

TEST_F(MembersScreen, AfterTheKeyEveryCellComesBack) {
  SetCheck(SumOf("quillar"));
  h.keyboard.Type("quillar");
  h.keyboard.Press(key::kEnter);
  h.keyboard.Press(key::kEsc);
  ShowMembersScreen(ui, check_);
  EXPECT_EQ(CellsOf(h.screen), before_);
  EXPECT_EQ(h.speaker.Clicks(), 2) << "the popup's close and the final key";
}

TEST_F(MembersScreen, WrongPasswordFallingSweepAndAccessDenied) {
  SetCheck(SumOf("quillar"));
  EnterPassword("quillas");
  const std::vector<Tone> tones = h.speaker.tones();
  size_t i = 0;
  while (i < tones.size() && tones[i].hz != 7500) ++i;
  const uint64_t start = tones.at(i).at_ms;
  // 7500 Hz down to 30 Hz in 8 ms steps; the last step (15 Hz) is below the floor.
  ExpectSweep(tones, i, Steps(7500, 30, -15), 8);
  EXPECT_EQ(tones.at(i), (Tone{start + 500 * 8, 0}));
  // The popup's opening effect takes time; then the error tone.
  const std::vector<Tone> tail(tones.begin() + static_cast<long>(i) + 1, tones.end());
  ASSERT_EQ(tail.size(), 4u);
  EXPECT_EQ(tail[0].hz, 200u);
  EXPECT_EQ(tail[1], (Tone{tail[0].at_ms + 200, 0}));
  EXPECT_EQ(tail[2], (Tone{tail[0].at_ms + 200, 100}));
  EXPECT_EQ(tail[3], (Tone{tail[0].at_ms + 500, 0}));

  ExpectText(h.screen, 34, 13, "Access Denied", 0xCF);
  ExpectText(h.screen, 30, 14, " VeXoR Members Only!", 0x4F);
}

TEST_F(MembersScreen, WrongPasswordGivesBackTheScreen) {
  SetCheck(SumOf("quillar"));
  h.keyboard.Type("nope");
  h.keyboard.Press(key::kEnter);
  h.keyboard.Press(key::kSpace);
  ShowMembersScreen(ui, check_);
  EXPECT_EQ(CellsOf(h.screen), before_);
  EXPECT_EQ(h.speaker.Clicks(), 2) << "both popups' closes";
}

// A key typed while a sweep plays is not lost: the wait after it returns with it. Access
// Denied still stands as long as its tone, with no sound output too.
TEST_F(MembersScreen, AKeyTypedDuringASweepEndsTheWaitAfterIt) {
  SetCheck(SumOf("quillar"));
  for (const char* password : {"quillar", "nope"}) {
    SCOPED_TRACE(password);
    Headless t;
    FillWithPattern(t.screen);
    SilentWatch watch(t, "VeXoR Members Only!");
    Platform platform{*t.dos, t.screen, t.keyboard, watch, watch};
    Ui silent{platform};
    t.keyboard.Type(password);
    t.keyboard.Press(key::kEnter);
    t.keyboard.TypeAhead(key::kSpace);
    ShowMembersScreen(silent, check_);  // returns: the typed key was the one waited for
    EXPECT_EQ(t.keyboard.Pending(), 0u);
    EXPECT_EQ(CellsOf(t.screen), before_);
    if (std::string_view(password) == "nope") {
      EXPECT_GE(watch.shown_ms, 500u);
    }
  }
}

TEST_F(MembersScreen, EscInThePasswordBacksOutWithoutSweepOrPopup) {
  SetCheck(SumOf("quillar"));
  h.keyboard.Type("quillar");  // even the right one
  h.keyboard.Press(key::kEsc);
  ShowMembersScreen(ui, check_);  // returns: no key is waited for
  EXPECT_EQ(CellsOf(h.screen), before_);
  EXPECT_EQ(h.speaker.Clicks(), 1) << "the popup's close";
  for (const Tone& tone : h.speaker.tones())
    EXPECT_TRUE(tone.hz == 0 || tone.hz == 220) << tone.hz;
}

struct PasswordCase {
  const char* name;
  std::optional<std::string> check;  // nullopt: unset
  std::string typed;
  bool accepted;
};

class MembersPassword : public MembersScreen,
                        public ::testing::WithParamInterface<PasswordCase> {};

bool MembersImageShown(const Screen& screen) {
  return RowText(screen, 3, 1, 20) == RowText(Drawn(MembersImage(), 160), 3, 1, 20);
}

TEST_P(MembersPassword, OnlyTheFirstNineCharactersCount) {
  const PasswordCase& c = GetParam();
  if (c.check) SetCheck(*c.check);
  EnterPassword(c.typed);
  EXPECT_EQ(MembersImageShown(h.screen), c.accepted);
  EXPECT_EQ(RowText(h.screen, 13, 34, 13) == "Access Denied", !c.accepted);
}

// "abcdefghi" sums to 909; "ab" to 195.
INSTANTIATE_TEST_SUITE_P(
    Check, MembersPassword,
    ::testing::Values(
        PasswordCase{"Right", "909", "abcdefghi", true},
        PasswordCase{"TenthCharacterIgnored", "909", "abcdefghiZ", true},
        PasswordCase{"FieldFullIgnoresTheRest", "909", "abcdefghiXY", true},
        PasswordCase{"ShortEntryCountsOnlyItsCharacters", "195", "ab", true},
        PasswordCase{"Wrong", "909", "abcdefghj", false},
        PasswordCase{"UnsetRefusesEverything", std::nullopt, "abcdefghi", false},
        PasswordCase{"UnsetRefusesEmpty", std::nullopt, "", false},
        PasswordCase{"NotANumber", "nine", "abcdefghi", false},
        PasswordCase{"Empty", "", "", false},
        PasswordCase{"OutOfRange", "66436", "abcdefghi", false},
        PasswordCase{"TrailingGarbage", "900x", "abcdefghi", false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zipnav::test
