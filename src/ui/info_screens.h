#pragma once
// The read-only screens: the opening splash, the help, information and greetings images,
// and the members-only screen behind a password.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/platform.h"
#include "program/ui.h"

namespace zipnav {

// Draws a row-2 image over the whole-screen window until a key is pressed, clicks, and
// gives back every cell (and the cursor) as before. Rows 1 and 25 stay visible under it.
void ShowImageScreen(Platform& platform, std::span<const uint8_t> image);

// The opening splash, unless the first command-line argument is exactly "-n": clears the
// window to 0x0F, draws SplashImage, hides the cursor and waits for a key (no tone).
void ShowSplash(Platform& platform, std::string_view first_argument);

// Rows 2-24 blank in 0x0F.
void ClearWorkArea(Screen& screen);

// F9 on the main screen: asks for the password (shown as asterisks); the right one shows
// MembersImage with a rising and falling sweep, any other a falling sweep and "Access
// Denied"; Esc in the password field only closes it. Keys typed during a sweep are dropped,
// so the screen after it waits for a key of its own. The screen comes back as it was.
// check is the members-only check value (ZIPNAV_MEMBERS_CHECK): the sum of a password's
// first nine character codes that opens the screen; without one no password opens it.
void ShowMembersScreen(Ui& ui, std::optional<uint16_t> check);

}  // namespace zipnav
