#include "archive/file_commands.h"

#include <optional>
#include <string>

#include "panel/panel_key_table.h"
#include "panel/status.h"
#include "platform/dos/names.h"
#include "program/command_lines.h"
#include "program/popup.h"
#include "program/runner.h"
#include "toolkit/path_list.h"
#include "toolkit/window.h"

namespace zipnav {

namespace {

// The longest path built from the panel's directory and a name that may be used.
constexpr size_t kMaxWorkPath = 40;

// Only a file or a directory of its own: ".." is the parent and a drive entry's path is
// its bare letter, which would name some file in the current directory.
bool ActsOnCurrent(const DirList& panel) {
  return panel.EntryCount() > 0 && panel.CurrentKind() != EntryKind::Drive &&
         panel.CurrentName() != "..";
}

// " [           ]" with the field inside the brackets; the answer in DOS form, nothing on
// Esc.
std::optional<std::string> AskName(Ui& ui, std::string_view title) {
  ShowCenteredMessage(ui, 7, title, " [           ]", 2);
  const std::optional<std::string> typed = PromptField(ui, 11, 35, 14, 0x4F);
  ClosePopup(ui);
  if (!typed) return std::nullopt;
  return TidyPath(*typed);
}

void ShowError(Ui& ui, int half_width, std::string_view text) {
  ShowCenteredMessage(ui, half_width, "ERROR!", text, 2);
  AttentionTone(ui.platform.speaker);
  ui.platform.keyboard.ReadKey();
  ClosePopup(ui);
}

// Its own window, so a popup in the general slot (the "Erasing" one) stays underneath.
void ShowSkipped(Ui& ui, std::string_view reason, std::string_view item) {
  Platform& platform = ui.platform;
  constexpr int kHalfWidth = 14;
  Window popup(platform.screen, platform.speaker, Rect{40 - kHalfWidth, 14, 40 + kHalfWidth, 14},
               ui.colour_sets[2], "ERROR!");
  popup.Open();
  platform.screen.Write(" " + std::string(reason) + std::string(item));
  platform.screen.SetCursorShape(CursorShape::Hidden);
  AttentionTone(platform.speaker);
  platform.keyboard.ReadKey();
  KeyClick(platform.speaker);
  popup.Close();
}

// Runs an item's command line; false when it is too long to run whole and the item was
// skipped. exit_code, when given, receives the tool's exit code.
bool RunForItem(Ui& ui, const std::string& line, std::string_view item,
                int* exit_code = nullptr) {
  if (line.size() > kMaxCommandLine) {
    ShowSkipped(ui, "Line Too Long: ", item);
    return false;
  }
  RunCommand(ui, line, TerminalUse::kKeepScreen, exit_code);
  return true;
}

// i of count as a whole percentage, halves up, right-aligned in 3 characters.
std::string FormatPercent(int i, int count) {
  std::string digits = std::to_string((200 * i + count) / (2 * count));
  return std::string(digits.size() < 3 ? 3 - digits.size() : 0, ' ') + digits;
}

bool AnswersToPath(const dos::Machine& dos, std::string_view path) {
  uint8_t attr = 0;
  return dos.GetAttr(path, attr) == dos::Status::kOk;
}

}  // namespace

void RenameItem(Context& context) {
  DirList& panel = *context.panel;
  if (!ActsOnCurrent(panel)) return;
  Ui& ui = context.ui;
  Screen& screen = context.platform.screen;
  const Screen::Saved saved = screen.SaveAll();
  const std::optional<std::string> new_name = AskName(ui, "New File Name");
  if (!new_name) {
    screen.Restore(saved);
    return;
  }
  const std::string work_path = JoinPath(panel.CurrentDir(), *new_name);
  std::string now_called = panel.CurrentName();
  if (work_path.size() > kMaxWorkPath)
    ShowSkipped(ui, "Path Too Long: ", panel.CurrentName());
  else if (context.platform.dos.Rename(panel.CurrentPath(), work_path) != dos::Status::kOk)
    ShowError(ui, 9, " Invalid Filename!");
  else
    now_called = *new_name;
  screen.Restore(saved);
  panel.RereadKeeping(now_called);
}

void MoveItem(Context& context) {
  DirList& panel = *context.panel;
  if (!ActsOnCurrent(panel)) return;
  Platform& platform = context.platform;
  Ui& ui = context.ui;
  platform.dos.ChangeDir(panel.CurrentDir());
  const Screen::Saved saved = platform.screen.SaveAll();
  OpenPopup(ui, 10, 12, 32, 12, "Compiling", 2);
  platform.screen.PutText(11, 12, "Building Directory..", 0x4F);

  PathListConfig config;
  config.window = Rect{7, 5, 35, 22};
  config.colours = ui.colour_sets[0];
  config.drive = 'C';
  config.tree_bytes = 8000;
  config.window_options = panel.config().window_options;
  PathList::Created created = PathList::Create(platform, PanelKeyTable(), std::move(config));
  if (!created.list) {
    platform.console.WriteLine("Failed to Init PathList,  Status = " +
                               std::to_string(created.status));
    EndProgram(0);
  }
  created.list->Process();
  const std::string move_target = created.list->Picked();
  created.list->Close();
  ClosePopup(ui);
  int exit_code = 0;
  if (!move_target.empty() &&
      RunForItem(ui, MoveLine(context.paths.move, panel.CurrentPath(), move_target),
                 panel.CurrentName(), &exit_code) &&
      exit_code != 0)
    ShowSkipped(ui, "Not Moved: ", panel.CurrentName());
  created.list.reset();
  platform.screen.Restore(saved);
  if (!move_target.empty()) panel.RereadKeeping(panel.CurrentName());
}

void MakeDirectory(Context& context) {
  DirList& panel = *context.panel;
  Platform& platform = context.platform;
  Screen& screen = platform.screen;
  const Screen::Saved saved = screen.SaveAll();
  // Typed into 11 cells, so it never comes near the longest work path.
  const std::optional<std::string> work_path = AskName(context.ui, "New Directory");
  if (!work_path) {
    screen.Restore(saved);
    return;
  }
  std::string highlight = panel.CurrentName();
  if (platform.dos.ChangeDir(panel.CurrentDir()) != dos::Status::kOk ||
      platform.dos.MakeDir(*work_path) != dos::Status::kOk)
    ShowError(context.ui, 12, " Invalid Directory Name!");
  else
    highlight = *work_path;
  screen.Restore(saved);
  ShowFreeSpace(platform);
  panel.RereadKeeping(highlight);
  screen.SetCursorShape(CursorShape::Hidden);
}

void DeleteItem(Context& context) {
  DirList& panel = *context.panel;
  if (!ActsOnCurrent(panel)) return;
  Platform& platform = context.platform;
  if (panel.MarkedCount() > 0) {
    DeleteMarked(context);
    ShowFreeSpace(platform);
    return;
  }
  Ui& ui = context.ui;
  const Screen::Saved saved = platform.screen.SaveAll();
  if (AskAreYouSure(ui, "Delete")) {
    const int index = panel.CurrentIndex();
    const std::string path = panel.CurrentPath();
    // The entry goes only when nothing answers to its name any more, so a tree DELTREE
    // could not remove stays in the list.
    if (RunForItem(ui, DeleteOneLine(context.paths.deltree, path), panel.CurrentName()) &&
        !AnswersToPath(platform.dos, path))
      panel.RemoveEntry(index);
  }
  ClosePopup(ui);
  platform.screen.Restore(saved);
  ShowFreeSpace(platform);
}

void DeleteMarked(Context& context) {
  DirList& panel = *context.panel;
  Ui& ui = context.ui;
  Screen& screen = context.platform.screen;
  const bool sure = AskAreYouSure(ui, "Delete Selections");
  ClosePopup(ui);
  if (!sure) return;
  int index = panel.FirstMarked();
  const int count = panel.MarkedCount();
  ShowCenteredMessage(ui, 9, "Erasing", "  Please Wait... ", 2);
  for (int i = 1; i <= count; ++i) {
    const std::string name = dos::Upper(panel.EntryName(index));
    const std::string work_path = JoinPath(panel.CurrentDir(), name);
    if (work_path.size() > kMaxWorkPath)
      ShowSkipped(ui, "Path Too Long: ", name);
    else
      RunForItem(ui, DeleteMarkedLine(context.paths.deltree, work_path), name);
    screen.SetCursor(screen.Window().x1, screen.Window().y1);
    screen.Write(" Please Wait.." + FormatPercent(i, count) + "%");
    context.platform.console.Present();  // the last one too, before the popup closes
    panel.NextMarked(index);
  }
  ClosePopup(ui);
  panel.RereadKeeping(panel.CurrentName());
}

}  // namespace zipnav
