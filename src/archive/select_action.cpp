#include "archive/select_action.h"

#include <string>
#include <string_view>

#include "archive/command_lines.h"
#include "archive/runner.h"
#include "diz/description_screen.h"
#include "diz/text_file.h"
#include "ui/popup.h"

namespace zipnav {

namespace {

// A centred question in colour set 2 with the cursor just after it; true on Y.
bool Confirm(Context& context, int half_width, std::string_view title, std::string_view text,
             int cursor_col) {
  Screen& screen = context.platform.screen;
  ShowCenteredMessage(context.ui, half_width, title, text, 2);
  screen.SetCursorShape(CursorShape::Normal);
  screen.SetCursor(cursor_col, 14);
  const bool yes = AskYesNo(context.ui);
  screen.SetCursorShape(CursorShape::Hidden);
  ClosePopup(context.ui);
  return yes;
}

// A centred notice in colour set 2 that waits for a key.
void Notify(Context& context, int half_width, std::string_view title, std::string_view text) {
  ShowCenteredMessage(context.ui, half_width, title, text, 2);
  AttentionTone(context.platform.speaker);
  context.platform.keyboard.ReadKey();
  ClosePopup(context.ui);
}

void RunSelectedProgram(Context& context, const std::string& path) {
  Platform& platform = context.platform;
  Screen& screen = platform.screen;
  const Screen::Saved saved = screen.SaveAll();
  screen.SetTextAttr(0x0F);
  screen.ClearWindow();
  screen.Fill(Rect{}, Cell{' ', 0x00});
  // The program gets the terminal in normal mode, and its output stays in view under our
  // line until a key is pressed; the runner need not hand it over again.
  platform.console.Suspend();
  RunCommand(context.ui, RunProgramLine(path), kSwapRunProgram, TerminalUse::kHeldByCaller);
  AttentionTone(platform.speaker);
  screen.SetCursorShape(CursorShape::Hidden);
  platform.console.WriteLine("Press a key to return to ZIPNAV");
  platform.keyboard.ReadKey();
  platform.console.Resume();
  screen.Restore(saved);
}

// The converted archive is there and its own test finds nothing wrong. The test report goes
// through the work file, which is removed again.
bool ZipTestsWhole(Context& context, const std::string& zip_path) {
  dos::Machine& dos = context.platform.dos;
  if (!FileExists(dos, zip_path)) return false;
  RunCommand(context.ui, TestLine(context.paths.pkunzip, zip_path), kSwapDescription);
  if (!FileExists(dos, kWorkFile)) return false;
  const std::string report = ReadOwnFile(context, kWorkFile);
  dos.Erase(kWorkFile);
  return report.find("error") == std::string::npos;
}

void ConvertToZip(Context& context, const std::string& name, const std::string& path) {
  Platform& platform = context.platform;
  Screen& screen = platform.screen;
  dos::Machine& dos = platform.dos;
  const LocatedPaths& tools = context.paths;
  const std::string zip_path = StripExt(path) + ".ZIP";
  if (FileExists(dos, zip_path)) {
    Notify(context, 14, "WARNING!", " " + StripExt(name) + ".ZIP Already Exists!");
    return;
  }
  ShowCenteredMessage(context.ui, 13, "LHA/LZH Archive", " Converting...Please Wait", 2);
  ClearTempDir(context.ui, context.start_dir, tools.deltree);
  dos.MakeDir(kTempDir);
  const std::string saved_dir = context.panel->CurrentDir();
  // Anywhere else the tools would unpack into, and pack up, a directory of the user's.
  const bool in_temp_dir = dos.ChangeDir(kTempDir) == dos::Status::kOk;
  screen.SetCursor(1, 1);
  ClosePopup(context.ui);
  if (!in_temp_dir) {
    Notify(context, 14, "Conversion Failed", " Cannot Use C:\\ZIPNAV.TMP!");
    return;
  }

  const Screen::Saved saved = screen.SaveAll();
  screen.Fill(Rect{}, Cell{' ', 0x00});
  screen.PutText(33, 1, "Please Wait...", 0xCF);
  // A member LHA could not extract would be missing from a ZIP that tests whole.
  int extracted = -1, packed = -1;
  RunCommand(context.ui, LhaExtractLine(tools.lha, path), kSwapLhaExtract, TerminalUse::kKeepScreen,
             &extracted);
  RunCommand(context.ui, RepackAsZipLine(tools.pkzip, path), kSwapConversion,
             TerminalUse::kKeepScreen, &packed);
  dos.ChangeDir(saved_dir);
  RunCommand(context.ui, ClearTempDirLine(tools.deltree), kSwapConversion);
  context.panel->RereadKeeping(StripExt(name) + ".ZIP");
  screen.PutText(33, 1, std::string(14, ' '), 0x00);

  // The source is offered for deletion only when its contents are safe in the new archive.
  if (extracted != 0 || packed != 0 || !ZipTestsWhole(context, zip_path)) {
    Notify(context, 14, "Conversion Failed", " ZIP Not Whole, Source Kept!");
    screen.Restore(saved);
    return;
  }
  const bool remove = Confirm(context, 14, "Conversion Complete", " Delete Source File (y/n) ?", 54);
  screen.Restore(saved);
  if (remove) RunCommand(context.ui, DeleteSourceLine(tools.deltree, path), kSwapConversion);
}

void OpenDescription(Context& context, const std::string& path) {
  Screen& screen = context.platform.screen;
  screen.SetCursorShape(CursorShape::Hidden);
  ShowCenteredMessage(context.ui, 9, "Loading", "  Please Wait....", 2);
  RunCommand(context.ui, FetchDescriptionLine(context.paths.pkunzip, path), kSwapDescription);
  ClosePopup(context.ui);
  if (FileExists(context.platform.dos, kWorkFile)) {
    screen.ClearWindow();
    screen.SetCursor(1, 5);
    OpenDescriptionScreen(context);
    return;
  }
  OpenPopup(context.ui, 21, 13, 59, 14, "Surprise!", 2);
  screen.PutText(22, 13, "       No FILE_ID.DIZ Present!      ", 0x4F);
  screen.PutText(22, 14, " Would you like to create one (Y/N)? ", 0x4F);
  screen.SetCursor(58, 14);
  AttentionTone(context.platform.speaker);
  const bool create = AskYesNo(context.ui);
  ClosePopup(context.ui);
  if (create) OpenDescriptionScreen(context);
}

}  // namespace

void SelectAction(Context& context) {
  Platform& platform = context.platform;
  Screen& screen = platform.screen;
  Panel& panel = *context.panel;
  if (!panel.CurrentIsFile()) return;  // drives and ".." are the panel's own

  const Screen::Saved saved = screen.SaveAll();
  screen.SetWindow(Rect{});
  screen.SetTextAttr(14);
  if (FileExists(platform.dos, kWorkFile)) platform.dos.Erase(kWorkFile);

  const std::string name = panel.CurrentName();
  const std::string path = panel.CurrentPath();
  auto has = [&name](std::string_view text) { return name.find(text) != std::string::npos; };
  if (!has(".ZIP") && !has(".ARC") && !has(".LZH") && !has(".EXE") && !has(".LHA") &&
      !has(".ARJ"))
    ShowNotZipError(context.ui);
  if (has(".EXE") && Confirm(context, 15, "DOS Execute", " Execute Selected File (y/n) ?", 55))
    RunSelectedProgram(context, path);
  for (const std::string_view kind : {"ARC", "ARJ"}) {
    const std::string title = std::string(kind) + " Archive";
    if (has("." + std::string(kind)) &&
        Confirm(context, 14, title, " Convert to ZIP File (y/n) ?", 54))
      Notify(context, 10, title, " Cannot convert yet!");
  }
  if ((has(".LZH") || has(".LHA")) &&
      Confirm(context, 14, "LHA/LZH Archive", " Convert to ZIP File (y/n) ?", 54))
    ConvertToZip(context, name, path);
  if (has(".ZIP")) OpenDescription(context, path);

  screen.Restore(saved);
  ShowFreeSpace(platform);
}

}  // namespace zipnav
