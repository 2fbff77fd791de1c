#include "diz/description_screen.h"

#include <cstdio>
#include <string>
#include <vector>

#include "diz/id_line.h"
#include "diz/logos.h"
#include "diz/text_area.h"
#include "diz/text_file.h"
#include "platform/keyboard/keys.h"
#include "program/command_lines.h"
#include "program/popup.h"
#include "program/refusal.h"
#include "program/runner.h"
#include "ui/images.h"
#include "ui/info_screens.h"
#include "ui/packed_image.h"

namespace zipnav {

namespace {

constexpr int kIdLineRow = 4;

std::string Blanks(size_t n) { return std::string(n, ' '); }

void ShowImage(Platform& platform, std::span<const uint8_t> image) {
  platform.screen.SetTextAttr(0x0F);
  ShowImageScreen(platform, image);
}

void DrawTitle(Context& context) {
  Screen& screen = context.platform.screen;
  const std::string name = context.panel->CurrentName();
  screen.PutText(1, 1, "[", 0x1F);
  screen.PutText(2, 1, name, 0x1B);
  screen.PutText(static_cast<int>(name.size()) + 2, 1, "]", 0x1F);
}

std::vector<std::string> AreaText(const Screen& screen) {
  std::vector<std::string> rows;
  for (int row = kTextTop; row <= kTextBottom; ++row) rows.push_back(TextRow(screen, row));
  return rows;
}

bool IsBlank(std::string_view row) { return row.find_first_not_of(' ') == std::string_view::npos; }

// The last row of the area that holds text; the row above the area when none does.
int LastTextRow(const Screen& screen) {
  for (int row = kTextBottom; row >= kTextTop; --row)
    if (!IsBlank(TextRow(screen, row))) return row;
  return kTextTop - 1;
}

struct Loaded {
  int lines = 0;
  bool cut = false;  // the file has more lines, or wider ones, than the area shows
  bool cut_at_ctrl_z = false;  // text follows the Ctrl+Z that ends what is read
};

// Text past the first Ctrl+Z: the end marker DOS editors write, or the padding after it, is
// none.
bool HasTextAfterCtrlZ(std::string_view contents) {
  const size_t end = contents.find('\x1A');
  return end != std::string_view::npos &&
         contents.find_first_not_of(std::string_view("\x1A\r\n \0", 5), end) != std::string_view::npos;
}

// Up to 17 lines of the work file, each cut to the text area's width.
Loaded LoadWorkFile(Context& context) {
  Loaded loaded;
  if (!FileExists(context.platform.dos, kWorkFile)) return loaded;
  const std::string contents = ReadOwnFile(context, kWorkFile);
  loaded.cut_at_ctrl_z = HasTextAfterCtrlZ(contents);
  const std::vector<std::string> lines = TextLines(contents);
  for (const std::string& line : lines) {
    if (loaded.lines == kTextRows) {
      loaded.cut = true;
      break;
    }
    ++loaded.lines;
    loaded.cut = loaded.cut || line.size() > static_cast<size_t>(kTextWidth);
    WriteTextRow(context.platform.screen, loaded.lines + kTextTop - 1, line);
  }
  return loaded;
}

void ShowModifyOnly(Context& context) {
  Screen& screen = context.platform.screen;
  const Screen::Saved saved = screen.SaveAll();
  ShowModifyOnlyNotice(context.ui);
  AttentionTone(context.platform.speaker);
  context.platform.keyboard.ReadKey();
  ClosePopup(context.ui);
  screen.Restore(saved);
}

void ChangeIdLine(Context& context) {
  Screen& screen = context.platform.screen;
  const Screen::Saved saved = screen.SaveAll();
  screen.SetCursorShape(CursorShape::Normal);
  EditIdLine(context);
  screen.Restore(saved);
  screen.PutText(kTextLeft, kIdLineRow, Blanks(kTextWidth), 0x0E);
  screen.PutText(kTextLeft, kIdLineRow, context.logo_id.id_line, kTextAttr);
}

// The ID line goes on the row after the last text and comes off again as that row was. A row
// edited since it was shown holds the user's text now: the toggle then shows the line anew.
void ToggleIdLine(Context& context, DescriptionState& state) {
  Screen& screen = context.platform.screen;
  if (state.id_line_shown && TextRow(screen, state.id_line_row) == state.id_line_text) {
    screen.Restore(state.under_id_line);
    state.id_line_shown = false;
    return;
  }
  state.id_line_shown = false;
  const int row = LastTextRow(screen) + 1;
  if (row > kTextBottom) return;  // no free row below the text
  state.under_id_line = screen.Save(Rect{kTextLeft, row, kTextRight, row});
  WriteTextRow(screen, row, context.logo_id.id_line);
  state.id_line_row = row;
  state.id_line_text = TextRow(screen, row);
  state.id_line_shown = true;
}

void PickLogo(Context& context, DescriptionState& state) {
  if (const std::optional<int> lines = PickGroupLogo(context)) {
    state.loaded_line_count = *lines;
    state.id_line_shown = false;  // the logo replaced the whole area
  }
}

enum class Answer { kYes, kNo, kStay };

// Y and N answer; Esc takes the question back and the screen stays.
Answer ReadAnswer(Platform& platform) {
  for (;;) {
    const uint16_t key = platform.keyboard.ReadKey();
    KeyClick(platform.speaker);
    if (key == key::kEsc) return Answer::kStay;
    const uint8_t ch = static_cast<uint8_t>(key & 0xFF);
    if (ch == 'Y' || ch == 'y') return Answer::kYes;
    if (ch == 'N' || ch == 'n') return Answer::kNo;
  }
}

// A centred question in colour set 2 with the cursor just after it and the attention tone;
// read_answer takes the answer, then the question goes.
template <typename ReadAnswerFn>
auto AskQuestion(Context& context, int half_width, std::string_view title, std::string_view text,
                 ReadAnswerFn read_answer) {
  Screen& screen = context.platform.screen;
  ShowCenteredMessage(context.ui, half_width, title, text, 2);
  screen.SetCursorShape(CursorShape::Normal);
  screen.SetCursor(40 - half_width + static_cast<int>(text.size()), 14);
  AttentionTone(context.platform.speaker);
  const auto answer = read_answer();
  screen.SetCursorShape(CursorShape::Hidden);
  ClosePopup(context.ui);
  return answer;
}

Answer AskSaveChanges(Context& context) {
  return AskQuestion(context, 11, "Description Changed", " Save changes (Y/N)? ",
                     [&] { return ReadAnswer(context.platform); });
}

// Esc on the screen: at once when the archive holds what is shown, otherwise after the
// question. False when the user stays.
bool MayLeave(Context& context, DescriptionState& state) {
  if (AreaText(context.platform.screen) == state.stored_text) return true;
  switch (AskSaveChanges(context)) {
    case Answer::kYes: return SaveDescription(context, state);
    case Answer::kNo: return true;
    case Answer::kStay: return false;
  }
  return false;
}

void RunViewMode(Context& context, DescriptionState& state) {
  Platform& platform = context.platform;
  for (;;) {
    const uint16_t key = platform.keyboard.ReadKey();
    KeyClick(platform.speaker);
    switch (key) {
      case key::kEsc:
        if (MayLeave(context, state)) return;
        break;
      case key::kF1: ShowImage(platform, DescriptionHelpImage()); break;
      case key::kF2:
      case key::kF3: ShowModifyOnly(context); break;
      case key::kF4: PickLogo(context, state); break;
      case key::kF5:
        platform.screen.SetCursorShape(CursorShape::Normal);
        EditDescription(context, state);
        break;
      case key::kF6: ChangeIdLine(context); break;
      case key::kF7: ToggleIdLine(context, state); break;
      case key::kF8: ShowImage(platform, GreetingsImage()); break;
      case key::kF9: SaveDescription(context, state); break;
      default: break;
    }
  }
}

// ---- modify mode: the text area's cells are edited in place ----

void CopyRow(Screen& screen, int from, int to) { WriteTextRow(screen, to, TextRow(screen, from)); }

void InsertLine(Screen& screen, int y) {
  for (int row = kTextBottom - 1; row >= y; --row) CopyRow(screen, row, row + 1);
  ClearTextRow(screen, y);
}

void DeleteLine(Screen& screen, int y) {
  for (int row = y; row < kTextBottom; ++row) CopyRow(screen, row + 1, row);
  ClearTextRow(screen, kTextBottom);
}

// The cells right of x move one left; a blank comes in at column 51.
void DeleteCharacter(Screen& screen, int x, int y) {
  const std::string row = TextRow(screen, y);
  const std::string shifted = row.substr(static_cast<size_t>(x - kTextLeft + 1)) + " ";
  screen.PutText(x, y, shifted, kTextAttr);
}

// The cells from x move one right; the character in column 51 is lost.
void InsertBlank(Screen& screen, int x, int y) {
  const std::string row = TextRow(screen, y);
  const std::string shifted = " " + row.substr(static_cast<size_t>(x - kTextLeft),
                                               static_cast<size_t>(kTextRight - x));
  screen.PutText(x, y, shifted, kTextAttr);
}

// The ID line as a new row at the cursor; the rows below move down, the last one only when
// it is blank, so no text is pushed out.
void InsertIdLine(Context& context, int y) {
  Screen& screen = context.platform.screen;
  if (!IsBlank(TextRow(screen, kTextBottom))) {
    const Screen::Saved saved = screen.SaveAll();
    OpenPopup(context.ui, 10, 12, 47, 13, "Sorry!", 1);
    screen.Write(" No room for the ID line: the last\n"
                 " row of the text area is in use.");
    screen.SetCursorShape(CursorShape::Hidden);
    AttentionTone(context.platform.speaker);
    context.platform.keyboard.ReadKey();
    ClosePopup(context.ui);
    screen.Restore(saved);
    screen.SetCursorShape(CursorShape::Normal);
    return;
  }
  InsertLine(screen, y);
  WriteTextRow(screen, y, context.logo_id.id_line);
}

}  // namespace

bool TypesIntoText(uint16_t key) {
  const uint8_t ch = static_cast<uint8_t>(key & 0xFF);
  if (ch == 0) return false;
  if (key >> 8 == 0) return true;  // Alt and keypad digits: any character, graphics too
  return ch >= 0x20 && key == BiosCodeOfChar(ch);
}

void ShowCursorPosition(Screen& screen, int x, int y) {
  char text[32];
  std::snprintf(text, sizeof text, "Co-Ord X:%02d", x - kTextLeft + 1);
  screen.PutText(60, 1, text, 0x1F);
  std::snprintf(text, sizeof text, "Y:%02d", y - kTextTop + 1);
  screen.PutText(72, 1, text, 0x1F);
}

void OpenDescriptionScreen(Context& context) {
  Screen& screen = context.platform.screen;
  screen.SetTextAttr(kTextAttr);
  screen.SetCursorShape(CursorShape::Hidden);
  const std::span<const uint8_t> image = DescriptionScreenImage();
  DrawPackedImage(screen, image, image.size(), 0);
  screen.PutText(kTextLeft, kIdLineRow, context.logo_id.id_line, kTextAttr);
  DescriptionState state;
  ClearTextArea(screen);
  DrawTitle(context);
  state.archive_has_description = FileExists(context.platform.dos, kWorkFile);
  const Loaded loaded = LoadWorkFile(context);
  state.loaded_line_count = loaded.lines;
  state.stored_text = AreaText(screen);
  // Before anything is stored the sysop knows that F9 would store the cut text.
  if (loaded.cut_at_ctrl_z)
    ShowCenteredNotice(context.ui, 29, "WARNING!",
                       " FILE_ID.DIZ has text after a ^Z: F9 stores what is before");
  if (loaded.cut)
    ShowCenteredNotice(context.ui, 29, "WARNING!",
                       " FILE_ID.DIZ cut to fit 17 lines of 46: F9 stores it cut");
  RunViewMode(context, state);
}

void EditDescription(Context& context, DescriptionState& state) {
  Platform& platform = context.platform;
  Screen& screen = platform.screen;
  int x = kTextLeft, y = kTextTop;
  auto move_cursor = [&] {
    screen.SetCursor(x, y);
    ShowCursorPosition(screen, x, y);
  };
  move_cursor();
  // A logo taller than the area has lines off the screen: no line is moved then.
  const auto lines_fit = [&] { return state.loaded_line_count <= kTextRows; };
  for (bool editing = true; editing;) {
    const uint16_t key = platform.keyboard.ReadTextKey();
    switch (key) {
      case key::kEsc:
      case key::kF5:
        KeyClick(platform.speaker);
        editing = false;
        break;
      case key::kF1: ShowImage(platform, MainHelpImage()); break;
      case key::kF2: if (lines_fit()) InsertLine(screen, y); break;
      case key::kF3: if (lines_fit()) DeleteLine(screen, y); break;
      case key::kF4: InsertIdLine(context, y); break;
      case key::kF6:
        PickLogo(context, state);
        screen.SetCursor(x, y);
        screen.SetCursorShape(CursorShape::Normal);
        ShowCursorPosition(screen, x, y);
        break;
      case key::kF7: SaveDescription(context, state); break;
      case key::kUp: if (y > kTextTop) { --y; move_cursor(); } break;
      case key::kDown: if (y < kTextBottom) { ++y; move_cursor(); } break;
      case key::kLeft: if (x > kTextLeft) { --x; move_cursor(); } break;
      case key::kRight: if (x < kTextRight) { ++x; move_cursor(); } break;
      case key::kBackspace:
        if (x > kTextLeft) --x;
        DeleteCharacter(screen, x, y);
        move_cursor();
        break;
      case key::kDel:
        DeleteCharacter(screen, x, y);
        ShowCursorPosition(screen, x, y);
        break;
      case key::kIns:
        InsertBlank(screen, x, y);
        ShowCursorPosition(screen, x, y);
        break;
      case key::kEnter:
        if (y < kTextBottom) {
          ++y;
          x = kTextLeft;
          move_cursor();
          screen.SetCursorShape(CursorShape::Normal);
        }
        break;
      default:
        if (!TypesIntoText(key)) break;
        screen.Put(x, y, Cell{static_cast<uint8_t>(key & 0xFF), kTextAttr});
        if (x < kTextRight) {
          ++x;
          move_cursor();
          screen.SetCursorShape(CursorShape::Normal);
        }
        break;
    }
  }
  screen.SetCursorShape(CursorShape::Hidden);
  screen.PutText(59, 1, Blanks(20), 0x10);
}

namespace {

// The screen a tool step runs under: its popup, then the outcome, which waits for a key.
bool RunDescriptionStep(Context& context, const std::string& line, std::string_view busy,
                        std::string_view done, std::string_view failed) {
  Platform& platform = context.platform;
  Screen& screen = platform.screen;
  const Screen::Saved saved = screen.SaveAll();
  ShowCenteredMessage(context.ui, 9, busy, "  Please Wait....", 2);
  int exit_code = -1;
  const int16_t status =
      RunCommand(context.ui, line, TerminalUse::kKeepScreen, &exit_code);
  ClosePopup(context.ui);
  // PKZIP's own word decides: a step that did not reach the archive is not called done (the
  // text is still on the screen).
  const bool ok = status == 0 && exit_code == 0;
  if (ok) {
    ShowCenteredMessage(context.ui, 9, "Finished", done, 2);
    AttentionTone(platform.speaker);
  } else {
    ShowCenteredMessage(context.ui, 9, "ERROR!", failed, 2);
    ErrorTone(platform.speaker);
  }
  platform.keyboard.ReadKey();
  ClosePopup(context.ui);
  screen.Restore(saved);
  return ok;
}

// An empty description is not stored as an empty file: the archive's one is removed, on Y.
bool RemoveDescription(Context& context, DescriptionState& state) {
  if (!state.archive_has_description) {
    ShowCenteredNotice(context.ui, 14, "Sorry!", " There is no text to store. ");
    return true;  // the archive has none, as the screen shows
  }
  const bool remove =
      AskQuestion(context, 22, "Empty Description", " Remove FILE_ID.DIZ from the archive (Y/N)? ",
                  [&] { return AskYesNo(context.ui); });
  if (!remove) return false;
  if (!RunDescriptionStep(context,
                          RemoveDescriptionLine(context.paths.pkzip, context.panel->CurrentPath()),
                          "Removing", " FILE_ID Removed!!", "FILE_ID Not Removed"))
    return false;
  state.archive_has_description = false;
  state.stored_text = AreaText(context.platform.screen);
  return true;
}

}  // namespace

bool SaveDescription(Context& context, DescriptionState& state) {
  Screen& screen = context.platform.screen;
  if (!ArchiveWritable(context.ui, context.panel->CurrentPath(), "The archive is read-only - not saved"))
    return false;
  const std::string text = DescriptionFileText(screen);
  if (text.empty()) return RemoveDescription(context, state);
  // The text stays on the screen, to be saved again once drive C has room.
  if (!WriteWorkFile(context, kWorkFile, text)) {
    ShowRefusal(context.ui, kWorkFile, "The work file cannot be written - not saved");
    return false;
  }
  if (!RunDescriptionStep(context,
                          SaveDescriptionLine(context.paths.pkzip, context.panel->CurrentPath()),
                          "Saving", "  FILE_ID Saved!!", " FILE_ID Not Saved"))
    return false;
  state.archive_has_description = true;
  state.stored_text = AreaText(screen);
  return true;
}

}  // namespace zipnav
