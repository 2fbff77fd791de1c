#pragma once
// Popups, the fixed messages, the yes/no prompt and the one-line input field. The tones
// (KeyClick, AttentionTone, ErrorTone) are in platform/speaker/speaker.h.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "program/ui.h"

namespace zipnav {

// Opens a popup in the general slot: interior x1..x2, y1..y2 (the frame one cell around it
// must lie on the screen), title drawn unchanged, colour set 0, 1 or 2. While open, the
// interior is the screen's text window in the set's text attribute, cursor at (x1, y1).
void OpenPopup(Ui& ui, int x1, int y1, int x2, int y2, std::string_view title, int colour_set);
// Gives back everything the popup covered, empties the slot and clicks.
void ClosePopup(Ui& ui);
// The same on the second slot.
void OpenSecondPopup(Ui& ui, int x1, int y1, int x2, int y2, std::string_view title,
                     int colour_set);
void CloseSecondPopup(Ui& ui);

// A one-row popup centred on row 14 (interior 40 - half_width .. 40 + half_width) with text
// written into it, cursor hidden; wider when the text would not fit. Does not wait; the caller
// closes it with ClosePopup.
void ShowCenteredMessage(Ui& ui, int half_width, std::string_view title, std::string_view text,
                         int colour_set);

// ShowCenteredMessage in colour set 2 with the attention tone; waits for a key and closes.
void ShowCenteredNotice(Ui& ui, int half_width, std::string_view title, std::string_view text);

enum class YesNo { kYes, kNo, kEsc };

// " Are You Sure (Y/N) ?" under title, centred in colour set 2 with the cursor after it and
// the attention tone; true on Y. Returns with the popup open.
bool AskAreYouSure(Ui& ui, std::string_view title);
// The same, telling N from Esc, with which the user backs out of what the question would
// start.
YesNo AskAreYouSureOrBack(Ui& ui, std::string_view title);

// "Error!": the selected file is not a ZIP. Waits for a key and closes.
void ShowNotZipError(Ui& ui);
// "Secret Help!": the Alt keys not shown on the main screen. Waits for a key and closes.
void ShowHiddenHelp(Ui& ui);
// "Sorry!": the key works only in modify mode. Returns with the popup open.
void ShowModifyOnlyNotice(Ui& ui);

// Drops the keys typed while the program was busy (a tool, a long sweep): they were meant
// for no question yet to come.
void DropTypedAhead(Ui& ui);

// Reads characters until Y/y (true) or N/n or Esc (false), clicking after each one. An
// extended key clicks for both its characters and answers nothing.
bool AskYesNo(Ui& ui);
// The same, telling N from Esc.
YesNo ReadYesNo(Ui& ui);

// A typed name's length: as long as the work paths it is joined into.
inline constexpr int kTypedNameLength = 40;

enum class FieldEcho { kPlain, kAsterisks };
// kPrintable: Ctrl+letters, Alt+letters and keypad codes below 32 type nothing.
enum class FieldChars { kAny, kPrintable };
struct FieldOptions {
  // kAsterisks: the text is held in memory and each typed cell shows '*'.
  FieldEcho echo = FieldEcho::kPlain;
  FieldChars chars = FieldChars::kAny;
  // How many characters the field holds; more than its cells and they scroll with the
  // cursor, End going to the end of the text. 0: as many as its cells.
  int capacity = 0;
};
// Edits the width cells from (col, row) in attr as they stand on the screen and returns
// their text without trailing characters of code 0x20 or less. Enter and Esc both end it.
std::string InputField(Ui& ui, int width, int col, int row, uint8_t attr,
                       const FieldOptions& options = {});
// The same field for a prompt that starts an action: Enter gives the text, Esc nothing.
std::optional<std::string> PromptField(Ui& ui, int width, int col, int row, uint8_t attr,
                                       const FieldOptions& options = {});

}  // namespace zipnav
