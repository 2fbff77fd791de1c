#include "archive/add_files.h"

#include <functional>

#include "program/command_lines.h"
#include "program/popup.h"
#include "program/progress.h"
#include "program/refusal.h"
#include "program/runner.h"

namespace zipnav {

namespace {

// Esc backs out at once; after N, as after Y, the closing popup waits for its key.
YesNo Confirm(Context& context, std::string_view title) {
  const YesNo answer = AskAreYouSureOrBack(context.ui, title);
  ClosePopup(context.ui);
  return answer;
}

void ShowAllDone(Context& context, std::string_view title, const Screen::Saved& saved) {
  ShowCenteredMessage(context.ui, 12, title, " All Done! (Press a Key)", 2);
  context.platform.keyboard.ReadKey();
  ClosePopup(context.ui);
  context.platform.screen.Restore(saved);
}

// A popup that waits for a key after the given tone.
void ShowAndWait(Context& context, int half_width, std::string_view title,
                 std::string_view text, void (*tone)(Speaker&)) {
  ShowCenteredMessage(context.ui, half_width, title, text, 2);
  tone(context.platform.speaker);
  context.platform.keyboard.ReadKey();
  ClosePopup(context.ui);
}

// Runs one PKZIP line; false, after naming item in a refusal, when PKZIP failed (it then
// leaves the archive as it was).
bool PkzipTook(Ui& ui, std::string_view line, std::string_view item, std::string_view why) {
  int exit_code = 0;
  if (RunCommand(ui, line, TerminalUse::kKeepScreen, &exit_code) == 0 &&
      exit_code == 0)
    return true;
  ShowRefusal(ui, item, why);
  return false;
}

// The marked files one by one into an archive: line_for builds each file's command line.
void AddEachMarked(Context& context, std::string_view lead,
                   const std::function<std::string(const std::string&)>& line_for) {
  Ui& ui = context.ui;
  DirList& panel = *context.panel;
  int index = panel.FirstMarked();
  const int count = panel.MarkedCount();
  for (int i = 1; i <= count; ++i) {
    const std::string name = panel.EntryName(index);
    const std::string work_path = JoinPath(panel.CurrentDir(), name);
    const std::string line = line_for(work_path);
    const bool runs = WorkPathFits(ui, work_path) && CommandFits(ui, line, work_path);
    if (runs) {
      ShowCenteredMessage(ui, 12, "File:" + panel.CurrentName(), " Adding.." + name.substr(0, 12),
                          2);
      PkzipTook(ui, line, work_path, "PKZIP failed - not added");
    }
    ShowProgress(context.platform.screen, ProgressText(lead, i, count));
    panel.NextMarked(index);
    if (runs) ClosePopup(ui);
  }
  panel.RereadKeeping(panel.CurrentName());
}

}  // namespace

std::string CleanArchiveName(std::string_view typed) {
  std::string name(typed);
  std::erase_if(name, [](char c) { return c == '<' || c == '>' || c == '|' || c == ' '; });
  return TidyPath(name);
}

void AddInfoFile(Context& context) {
  Ui& ui = context.ui;
  Platform& platform = context.platform;
  DirList& panel = *context.panel;
  const Screen::Saved saved = platform.screen.SaveAll();
  if (!FileExists(platform.dos, kInfoFile)) {
    ShowAndWait(context, 14, "FATAL ERROR!", "C:\\VEXOR.NFO does not exist!", AttentionTone);
    return;
  }
  if (!FileExists(platform.dos, kCommentFile)) {
    ShowAndWait(context, 14, "FATAL ERROR!", "C:\\VEXOR.COM does not exist!", AttentionTone);
    return;
  }
  if (!panel.CurrentIsFile()) {
    ShowNotZipError(ui);
    return;
  }
  const std::string archive = panel.CurrentPath();
  const std::string add = AddInfoFileLine(context.paths.pkzip, archive);
  const std::string comment = SetCommentLine(context.paths.pkzip, archive);
  const YesNo answer = Confirm(context, "Add VEXOR.NFO to ZIP");
  if (answer == YesNo::kEsc) {
    platform.screen.Restore(saved);
    return;
  }
  if (answer == YesNo::kYes && CommandFits(ui, add, archive) && CommandFits(ui, comment, archive) &&
      ArchiveWritable(ui, archive, "The archive is read-only - VEXOR.NFO not added")) {
    ShowCenteredMessage(ui, 12, "File:" + panel.CurrentName(), " Adding..VEXOR.NFO", 2);
    // No comment on an archive that did not take the information file: nothing half done.
    if (PkzipTook(ui, add, archive, "PKZIP failed - VEXOR.NFO not added"))
      PkzipTook(ui, comment, archive, "PKZIP failed - comment not set");
    ClosePopup(ui);
    panel.RereadKeeping(panel.CurrentName());
  }
  ShowAllDone(context, "Adding VEXOR.NFO", saved);
}

void AddMarkedFiles(Context& context) {
  DirList& panel = *context.panel;
  if (panel.MarkedCount() == 0) {
    ShowAndWait(context, 10, "Add File", "  No Files Selected!", ErrorTone);
    return;
  }
  const Screen::Saved saved = context.platform.screen.SaveAll();
  if (!panel.CurrentIsFile()) {
    ShowNotZipError(context.ui);
    return;
  }
  const std::string archive = panel.CurrentPath();
  const YesNo answer = Confirm(context, "Add Files to ZIP");
  if (answer == YesNo::kEsc) {
    context.platform.screen.Restore(saved);
    return;
  }
  if (answer == YesNo::kYes &&
      ArchiveWritable(context.ui, archive, "The archive is read-only - nothing added")) {
    ShowProgress(context.platform.screen, " Adding0..  0%");
    AddEachMarked(context, " Adding....", [&](const std::string& work_path) {
      return AddMarkedLine(context.paths.pkzip, archive, work_path);
    });
  }
  ShowAllDone(context, "Adding Files", saved);
}

void CreateArchive(Context& context) {
  Ui& ui = context.ui;
  DirList& panel = *context.panel;
  if (panel.MarkedCount() == 0) {
    ShowAndWait(context, 10, "Create ZIP", "  No Files Selected!", ErrorTone);
    return;
  }
  const Screen::Saved saved = context.platform.screen.SaveAll();
  // Esc to either question backs out: nothing packed, nothing to acknowledge. N still asks
  // for the name.
  const YesNo answer = Confirm(context, "Create ZIP File");
  if (answer == YesNo::kEsc) {
    context.platform.screen.Restore(saved);
    return;
  }
  ShowCenteredMessage(ui, 7, "ZIP File Name", " [           ]", 2);
  // A name longer than the 11 cells scrolls, so MYARCHIVE.ZIP keeps its extension.
  const std::optional<std::string> typed =
      PromptField(ui, 11, 35, 14, 0x4F, {.capacity = kTypedNameLength});
  ClosePopup(ui);
  if (!typed) {
    context.platform.screen.Restore(saved);
    return;
  }
  const std::string name = CleanArchiveName(*typed);
  const std::string new_archive = JoinPath(panel.CurrentDir(), name);
  if (answer == YesNo::kYes) {
    if (name.empty()) {
      ShowRefusal(ui, new_archive, "No archive name was given - nothing packed");
    } else if (WorkPathFits(ui, new_archive)) {
      ShowProgress(context.platform.screen, " Zipping..  0%");
      AddEachMarked(context, " Zipping....", [&](const std::string& work_path) {
        return CreateLine(context.paths.pkzip, new_archive, work_path);
      });
    }
  }
  ShowAllDone(context, "Adding Files", saved);
}

}  // namespace zipnav
