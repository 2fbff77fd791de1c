#include "diz/description_screen.h"

#include <cstdio>
#include <string>

#include "archive/command_lines.h"
#include "archive/runner.h"
#include "diz/id_line.h"
#include "diz/logos.h"
#include "diz/text_area.h"
#include "diz/text_file.h"
#include "platform/keyboard/keys.h"
#include "ui/images.h"
#include "ui/info_screens.h"
#include "ui/packed_image.h"
#include "ui/popup.h"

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

// Up to 17 lines of the work file, each cut to the text area's width.
int LoadWorkFile(Context& context) {
  if (!FileExists(context.platform.dos, kWorkFile)) return 0;
  const std::vector<std::string> lines = TextLines(ReadOwnFile(context, kWorkFile));
  int count = 0;
  for (const std::string& line : lines) {
    if (count == kTextRows) break;
    ++count;
    WriteTextRow(context.platform.screen, count + kTextTop - 1, line);
  }
  return count;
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
  screen.PutText(kTextLeft, kIdLineRow, context.id_line, kTextAttr);
}

void ToggleIdLine(Context& context, DescriptionState& state) {
  if (state.loaded_line_count > kTextRows - 1) return;
  Screen& screen = context.platform.screen;
  state.id_line_shown = !state.id_line_shown;
  if (state.id_line_shown) {
    state.id_line_row = state.loaded_line_count;
    WriteTextRow(screen, state.id_line_row + kTextTop, context.id_line);
  } else {
    ClearTextRow(screen, state.id_line_row + kTextTop);
  }
}

void PickLogo(Context& context, DescriptionState& state) {
  if (const std::optional<int> lines = PickGroupLogo(context)) state.loaded_line_count = *lines;
}

void RunViewMode(Context& context, DescriptionState& state) {
  Platform& platform = context.platform;
  for (;;) {
    const uint16_t key = platform.keyboard.ReadKey();
    KeyClick(platform.speaker);
    switch (key) {
      case key::kEsc: return;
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
      case key::kF9: SaveDescription(context); break;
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

void StampIdLine(Context& context, int y) {
  ClearTextRow(context.platform.screen, y);
  WriteTextRow(context.platform.screen, y, context.id_line);
}

}  // namespace

bool TypesIntoText(uint16_t key) { return key <= 0x3600 || key == key::kSpace; }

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
  screen.PutText(kTextLeft, kIdLineRow, context.id_line, kTextAttr);
  DescriptionState state;
  ClearTextArea(screen);
  DrawTitle(context);
  state.loaded_line_count = LoadWorkFile(context);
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
      case key::kF4: StampIdLine(context, y); break;
      case key::kF6:
        PickLogo(context, state);
        screen.SetCursor(x, y);
        screen.SetCursorShape(CursorShape::Normal);
        ShowCursorPosition(screen, x, y);
        break;
      case key::kF7: SaveDescription(context); break;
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

void SaveDescription(Context& context) {
  Platform& platform = context.platform;
  Screen& screen = platform.screen;
  WriteOwnFile(context, kWorkFile, DescriptionFileText(screen));
  const Screen::Saved saved = screen.SaveAll();
  ShowCenteredMessage(context.ui, 9, "Saving", "  Please Wait....", 2);
  int exit_code = -1;
  const int16_t status =
      RunCommand(context.ui, SaveDescriptionLine(context.paths.pkzip, context.panel->CurrentPath()),
                 kSwapDescription, TerminalUse::kKeepScreen, &exit_code);
  ClosePopup(context.ui);
  // PKZIP's own word decides: a description that did not reach the archive is not called
  // saved (the text is still on the screen and in the work file).
  if (status == 0 && exit_code == 0) {
    ShowCenteredMessage(context.ui, 9, "Finished", "  FILE_ID Saved!!", 2);
    AttentionTone(platform.speaker);
  } else {
    ShowCenteredMessage(context.ui, 9, "ERROR!", " FILE_ID Not Saved", 2);
    ErrorTone(platform.speaker);
  }
  platform.keyboard.ReadKey();
  ClosePopup(context.ui);
  screen.Restore(saved);
}

}  // namespace zipnav
