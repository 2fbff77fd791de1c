#include "archive/select_action.h"

#include <optional>
#include <string>
#include <string_view>

#include "archive/test_archive.h"
#include "panel/status.h"
#include "program/command_lines.h"
#include "program/find_on_path.h"
#include "program/popup.h"
#include "program/refusal.h"
#include "program/runner.h"
#include "program/work_files.h"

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
  RunCommand(context.ui, RunProgramLine(path), TerminalUse::kHeldByCaller);
  AttentionTone(platform.speaker);
  screen.SetCursorShape(CursorShape::Hidden);
  platform.console.WriteLine("Press a key to return to ZIPNAV");
  platform.keyboard.ReadKey();
  platform.console.Resume();
  screen.Restore(saved);
}

// The converted archive is there and its own test finds every member whole. The test report
// goes through the work file, which is removed again.
bool ZipTestsWhole(Context& context, std::string_view zip_path) {
  dos::Machine& dos = context.platform.dos;
  if (!FileExists(dos, zip_path)) return false;
  RunCommand(context.ui, TestLine(context.paths.pkunzip, zip_path));
  const std::vector<std::string> report = ReportLines(dos);
  EraseEveryCase(dos, kWorkFile);
  return !report.empty() && !ReportHasErrors(report) && !ReportHasWarnings(report);
}

// The ZIP an archive converts to: its own name with ".ZIP", in its own folder (a dot in a
// folder's name is no extension).
std::string ConversionTarget(std::string_view path) {
  const size_t split = path.find_last_of('\\') + 1;
  return std::string(path.substr(0, split)) + StripExt(path.substr(split)) + ".ZIP";
}

// The outside program that unpacks an archive for its conversion: the title of its popups
// and its extraction line.
struct Unpacker {
  std::string title;
  std::string extract_line;
};

void ConvertToZip(Context& context, const std::string& name, const std::string& path,
                  const Unpacker& unpacker) {
  Platform& platform = context.platform;
  Screen& screen = platform.screen;
  dos::Machine& dos = platform.dos;
  const LocatedPaths& tools = context.paths;
  const std::string zip_path = ConversionTarget(path);
  if (FileExists(dos, zip_path)) {
    ShowCenteredNotice(context.ui, 14, "WARNING!", " " + StripExt(name) + ".ZIP Already Exists!");
    return;
  }
  ShowCenteredMessage(context.ui, 13, unpacker.title, " Converting...Please Wait", 2);
  ClearTempDir(context.ui, context.start.dir, tools.deltree);
  dos.MakeDir(kTempDir);
  const std::string saved_dir = context.panel->CurrentDir();
  // Anywhere else the tools would unpack into, and pack up, a directory of the user's.
  const bool in_temp_dir = dos.ChangeDir(kTempDir) == dos::Status::kOk;
  screen.SetCursor(1, 1);
  ClosePopup(context.ui);
  if (!in_temp_dir) {
    ShowCenteredNotice(context.ui, 14, "Conversion Failed", " Cannot Use C:\\ZIPNAV.TMP!");
    return;
  }

  const Screen::Saved saved = screen.SaveAll();
  screen.Fill(Rect{}, Cell{' ', 0x00});
  screen.PutText(33, 1, "Please Wait...", 0xCF);
  // The ZIP is packed on drive C and reaches the file area only when it tests whole, so a
  // failed conversion leaves no partial ZIP there.
  int extracted = -1, packed = -1, placed = -1;
  RunCommand(context.ui, unpacker.extract_line, TerminalUse::kKeepScreen, &extracted);
  const bool copy_cleared = EraseEveryCase(dos, kPackingCopy);
  if (extracted == 0 && copy_cleared)
    RunCommand(context.ui, PackConversionLine(tools.pkzip), TerminalUse::kKeepScreen, &packed);
  dos.ChangeDir(saved_dir);
  RunCommand(context.ui, ClearTempDirLine(tools.deltree));
  // A member the unpacker could not extract would be missing from a ZIP that tests whole.
  const bool whole = extracted == 0 && packed == 0 && ZipTestsWhole(context, kPackingCopy);
  const std::string place = PlaceConversionLine(tools.move, zip_path);
  if (whole && CommandFits(context.ui, place, zip_path))
    RunCommand(context.ui, place, TerminalUse::kKeepScreen, &placed);
  EraseEveryCase(dos, kPackingCopy);
  // The highlight goes to the new ZIP, or stays on the source when none was made.
  context.panel->RereadKeeping(whole && placed == 0 ? StripExt(name) + ".ZIP" : name);
  screen.PutText(33, 1, std::string(14, ' '), 0x00);

  // The source is offered for deletion only when its contents are safe in the new archive.
  if (placed != 0 || !FileExists(dos, zip_path)) {
    const bool no_space = extracted == dos::kExitNoSpace || packed == dos::kExitNoSpace;
    ShowCenteredNotice(context.ui, 14, "Conversion Failed",
                       no_space ? " Not Enough Disk Space On C!" : " No ZIP Made, Source Kept!");
    screen.Restore(saved);
    return;
  }
  const bool remove = Confirm(context, 14, "Conversion Complete", " Delete Source File (y/n) ?", 54);
  screen.Restore(saved);
  if (remove) RunCommand(context.ui, DeleteSourceLine(tools.deltree, path));
}

// Why a fetch that did not end with a description failed, for its popup; empty when the
// archive holds no FILE_ID.DIZ, the one case that offers to create one.
std::string FetchFailure(int16_t status, int exit_code, bool fetched) {
  if (status != 0) return " PKUNZIP could not be run, Not Opened! ";
  if (exit_code == kPkunzipDiskFull) return " Not Enough Disk Space on C:, Not Opened! ";
  if (exit_code == kPkunzipNoneFound && !fetched) return {};
  if (exit_code == 0 && fetched) return {};
  return " Damaged, Refused or Unreadable, Not Opened! ";
}

void OpenDescription(Context& context, const std::string& path,
                     DescriptionScreen open_description) {
  Screen& screen = context.platform.screen;
  dos::Machine& dos = context.platform.dos;
  screen.SetCursorShape(CursorShape::Hidden);
  ShowCenteredMessage(context.ui, 9, "Loading", "  Please Wait....", 2);
  int exit_code = -1;
  const int16_t status = RunCommand(context.ui, FetchDescriptionLine(context.paths.pkunzip, path),
                                    TerminalUse::kKeepScreen, &exit_code);
  ClosePopup(context.ui);
  // Too large to be a description: no editing, so that saving can never replace it.
  if (status == 0 && exit_code == kPkunzipTooLarge) {
    ShowCenteredNotice(context.ui, 15, "FILE_ID.DIZ Too Large", " Larger Than 8K, Not Opened!  ");
    return;
  }
  // Only an archive without one is offered a new description: one that could not be fetched
  // (a full drive C, a damaged member) is still in the archive, and saving would replace it.
  const std::string failure = FetchFailure(status, exit_code, FileExists(dos, kWorkFile));
  if (!failure.empty()) {
    EraseEveryCase(dos, kWorkFile);
    ShowCenteredNotice(context.ui, 23, "FILE_ID.DIZ Not Fetched", failure);
    return;
  }
  if (FileExists(dos, kWorkFile)) {
    screen.ClearWindow();
    screen.SetCursor(1, 5);
    open_description(context);
    return;
  }
  OpenPopup(context.ui, 21, 13, 59, 14, "Surprise!", 2);
  screen.PutText(22, 13, "       No FILE_ID.DIZ Present!      ", 0x4F);
  screen.PutText(22, 14, " Would you like to create one (Y/N)? ", 0x4F);
  screen.SetCursor(58, 14);
  AttentionTone(context.platform.speaker);
  const bool create = AskYesNo(context.ui);
  ClosePopup(context.ui);
  if (create) open_description(context);
}

}  // namespace

void SelectAction(Context& context, DescriptionScreen open_description) {
  Platform& platform = context.platform;
  Screen& screen = platform.screen;
  DirList& panel = *context.panel;
  if (!panel.CurrentIsFile()) return;  // drives and ".." are the panel's own

  const Screen::Saved saved = screen.SaveAll();
  screen.SetWindow(Rect{});
  screen.SetTextAttr(14);
  // In every case spelling: a twin left behind would pass for the next archive's description.
  const bool work_file_gone = EraseEveryCase(platform.dos, kWorkFile);

  const std::string name = panel.CurrentName();
  const std::string path = panel.CurrentPath();
  auto has = [&name](std::string_view text) { return name.find(text) != std::string::npos; };
  if (!has(".ZIP") && !has(".ARC") && !has(".LZH") && !has(".EXE") && !has(".LHA") &&
      !has(".ARJ"))
    ShowNotZipError(context.ui);
  if (has(".EXE") && Confirm(context, 15, "DOS Execute", " Execute Selected File (y/n) ?", 55))
    RunSelectedProgram(context, path);
  // ARC.EXE and ARJ.EXE are optional: without them these archives cannot be converted.
  for (const std::string kind : {"ARC", "ARJ"}) {
    const std::string title = kind + " Archive";
    if (!has("." + kind) || !Confirm(context, 14, title, " Convert to ZIP File (y/n) ?", 54))
      continue;
    if (std::optional<std::string> tool = FindOnPath(platform.dos, kind + ".EXE"))
      ConvertToZip(context, name, path, {title, ConversionUnpackLine(*tool, path)});
    else
      ShowCenteredNotice(context.ui, 10, title, " Cannot convert yet!");
  }
  if ((has(".LZH") || has(".LHA")) &&
      Confirm(context, 14, "LHA/LZH Archive", " Convert to ZIP File (y/n) ?", 54))
    ConvertToZip(context, name, path, {"LHA/LZH Archive", ConversionUnpackLine(context.paths.lha, path)});
  if (has(".ZIP")) {
    if (work_file_gone) OpenDescription(context, path, open_description);
    else ShowRefusal(context.ui, kWorkFile, "The old work file cannot be removed");
  }

  screen.Restore(saved);
  ShowFreeSpace(platform);
}

}  // namespace zipnav
