#include "ui/info_screens.h"

#include <string>

#include "program/popup.h"
#include "ui/images.h"
#include "ui/packed_image.h"

namespace zipnav {

namespace {

constexpr size_t kRow2 = 160;

// The sum the members check compares: the first nine character codes, positions past the
// end of a shorter entry counting as 0.
uint16_t PasswordSum(std::string_view entry) {
  uint16_t sum = 0;
  for (size_t i = 0; i < entry.size() && i < 9; ++i)
    sum = static_cast<uint16_t>(sum + static_cast<uint8_t>(entry[i]));
  return sum;
}

// One continuous glide: the speaker is not silenced between steps.
void Sweep(Speaker& speaker, int from, int to, unsigned hz_per_step, unsigned ms) {
  const int step = from <= to ? 1 : -1;
  for (int i = from;; i += step) {
    speaker.Sound(hz_per_step * static_cast<unsigned>(i));
    speaker.Delay(ms);
    if (i == to) break;
  }
  speaker.NoSound();
}

}  // namespace

void ShowImageScreen(Platform& platform, std::span<const uint8_t> image) {
  Screen& screen = platform.screen;
  const Screen::Saved saved = screen.SaveAll();
  const int cursor_col = screen.CursorCol(), cursor_row = screen.CursorRow();
  screen.SetWindow(Rect{});
  DrawPackedImage(screen, image, image.size(), kRow2);
  platform.keyboard.ReadKey();
  KeyClick(platform.speaker);
  screen.Restore(saved);
  screen.SetCursor(cursor_col, cursor_row);
}

void ShowSplash(Platform& platform, std::string_view first_argument) {
  if (first_argument == "-n") return;
  Screen& screen = platform.screen;
  screen.SetTextAttr(0x0F);
  screen.ClearWindow();
  const auto image = SplashImage();
  DrawPackedImage(screen, image, image.size(), kRow2);
  screen.SetCursorShape(CursorShape::Hidden);
  platform.keyboard.ReadKey();
}

void ClearWorkArea(Screen& screen) { screen.Fill(Rect{1, 2, kScreenColumns, 24}, Cell{' ', 0x0F}); }

void ShowMembersScreen(Ui& ui, std::optional<uint16_t> check) {
  Platform& platform = ui.platform;
  Screen& screen = platform.screen;
  Speaker& speaker = platform.speaker;
  const Screen::Saved saved = screen.SaveAll();
  screen.SetWindow(Rect{});

  ShowCenteredMessage(ui, 7, "  Password   ", " [           ]", 2);
  const std::optional<std::string> entry = PromptField(ui, 11, 35, 14, 0x4F, {.echo = FieldEcho::kAsterisks});
  ClosePopup(ui);
  if (!entry) {  // Esc: the user backed out, nothing was refused
    screen.Restore(saved);
    return;
  }

  if (check && PasswordSum(*entry) == *check) {
    ClearWorkArea(screen);
    const auto image = MembersImage();
    DrawPackedImage(screen, image, image.size(), kRow2);
    Sweep(speaker, 1, 100, 10, 5);
    Sweep(speaker, 100, 1, 10, 5);
    // A key typed during the sweeps is not lost: it ends the wait at once.
    platform.keyboard.ReadKey();
    KeyClick(speaker);
  } else {
    Sweep(speaker, 500, 1, 15, 8);
    ShowCenteredMessage(ui, 10, "Access Denied", " VeXoR Members Only!", 2);
    // A key typed during the four-second sweep ends the wait at once: the popup still stands
    // as long as its tone, sound output or not, to be seen.
    ErrorPause(speaker);
    platform.keyboard.ReadKey();
    ClosePopup(ui);
  }
  screen.Restore(saved);
}

}  // namespace zipnav
