#include "archive/test_archive.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdio>

#include "program/command_lines.h"
#include "program/popup.h"
#include "program/refusal.h"
#include "program/runner.h"
#include "program/work_files.h"
#include "ui/text_viewer.h"

namespace zipnav {

namespace {

// Saves the screen, shows a file in the viewer, and gives the screen back.
void ViewReport(Context& context) {
  Screen& screen = context.platform.screen;
  const Screen::Saved saved = screen.SaveAll();
  OpenTextViewer(context.ui, kWorkFile);
  KeyClick(context.platform.speaker);
  screen.Restore(saved);
}

// A centred question answered with Y or N, the cursor where the answer goes.
bool Ask(Context& context, int half_width, std::string_view title, std::string_view text,
         int cursor_col) {
  Screen& screen = context.platform.screen;
  ShowCenteredMessage(context.ui, half_width, title, text, 2);
  screen.SetCursor(cursor_col, 14);
  screen.SetCursorShape(CursorShape::Normal);
  KeyClick(context.platform.speaker);
  const bool yes = AskYesNo(context.ui);
  ClosePopup(context.ui);
  return yes;
}

void ShowClean(Context& context) {
  Screen& screen = context.platform.screen;
  const Screen::Saved saved = screen.SaveAll();
  screen.SetCursorShape(CursorShape::Hidden);
  ShowCenteredMessage(context.ui, 10, "Test Result", "  No Errors in ZIP !", 2);
  AttentionTone(context.platform.speaker);
  context.platform.keyboard.ReadKey();
  ClosePopup(context.ui);
  screen.Restore(saved);
}

// A name beside the archive for its damaged original: NAME.BAD, else NAME.B01 to NAME.B99,
// whichever no entry has; empty when all are taken.
std::string BackupName(const dos::Machine& dos, const std::string& archive) {
  const size_t split = archive.find_last_of('\\') + 1;
  const std::string stem = archive.substr(0, split) + StripExt(archive.substr(split));
  for (int i = 0; i < 100; ++i) {
    char extension[16];
    std::snprintf(extension, sizeof extension, i == 0 ? ".BAD" : ".B%02d", i);
    uint8_t attr = 0;
    if (dos.GetAttr(stem + extension, attr) != dos::Status::kOk && !dos.Resolve(stem + extension))
      return stem + extension;
  }
  return {};
}

// The last line of the repair report, where the user reads what became of the original: only
// in the plain file the capture made, never through a link or into a FIFO put there since.
void AppendToReport(const dos::Machine& dos, const std::string& line) {
  if (const std::optional<std::filesystem::path> host = dos.ResolveForCreate(kWorkFile))
    if (const dos::HostFile report = dos::OpenPlainFile(*host, O_WRONLY | O_APPEND))
      (void)dos::WriteAll(report.get(), line + "\r\n");
}

// What became of a repair: whether PKZIPFIX ran (its report is in the work file), whether
// its result took the archive's place, and if not, why, and whether the archive is still
// where it was.
struct RepairOutcome {
  bool ran = false;
  bool replaced = false;
  bool in_place = true;
  bool stopped = false;  // by the user
  std::string why;
};

RepairOutcome NotRepaired(std::string why) {
  RepairOutcome outcome;
  outcome.why = std::move(why);
  return outcome;
}

// The repaired archive's test, added to the repair report; fails with why the repaired
// archive must not replace the original.
dos::Result<void> TestRepaired(Context& context) {
  dos::Machine& dos = context.platform.dos;
  const size_t repair_lines = ReportLines(dos).size();
  if (RunStep(context.ui, TestRepairedLine(context.paths.pkunzip),
              Step{.stoppable = true}) == kCommandStopped)
    return dos::Failure{"Stopped - not repaired"};
  std::vector<std::string> test = ReportLines(dos);
  test.erase(test.begin(), test.begin() + static_cast<std::ptrdiff_t>(std::min(repair_lines, test.size())));
  if (test.empty()) return dos::Failure{"The repaired archive could not be tested - left as it was"};
  if (ReportHasErrors(test)) return dos::Failure{"The repaired archive fails its test - left as it was"};
  return {};
}

// Runs the repair, tests its result and puts it in the archive's place, the damaged original
// kept beside it.
RepairOutcome Repair(Context& context, const std::string& archive) {
  Ui& ui = context.ui;
  Platform& platform = context.platform;
  dos::Machine& dos = platform.dos;
  const std::string repair = RepairLine(context.paths.pkzipfix, archive);
  const std::string replace = ReplaceLine(context.paths.move, archive);
  if (repair.size() > kMaxCommandLine || replace.size() > kMaxCommandLine)
    return NotRepaired("Command line too long - not repaired");
  if (HasReadOnlyAttr(dos, archive)) return NotRepaired("The archive is read-only - not repaired");
  if (!FolderWritable(dos, archive.substr(0, archive.find_last_of('\\') + 1) + "."))
    return NotRepaired("The folder cannot be written to - not repaired");
  const std::string backup = BackupName(dos, archive);
  if (backup.empty()) return NotRepaired("No free name for the damaged original - not repaired");
  // One left from an earlier repair must never pass for this one's result.
  if (!EraseEveryCase(dos, kRepairedArchive))
    return NotRepaired("C:\\DOS\\PKFIXED.ZIP cannot be replaced - not repaired");

  platform.screen.SetCursorShape(CursorShape::Hidden);
  ShowCenteredMessage(ui, 9, "Fixing", "  Please Wait....", 2);
  RepairOutcome outcome;
  outcome.ran = true;
  // Stopped, whatever PKZIPFIX left is never put in the archive's place.
  int exit_code = -1;
  // "  Please Wait.." then the percentage, as the test's popup shows it.
  if (RunCommand(ui, repair, TerminalUse::kKeepScreen, &exit_code,
                 Step{46, 14, 0x4F, true}) == kCommandStopped) {
    outcome.why = "Stopped - not repaired";
    outcome.stopped = true;
  }
  else if (exit_code == dos::kExitNoSpace)
    outcome.why = "Not enough disk space for C:\\DOS\\PKFIXED.ZIP - left as it was";
  else if (!FileExists(dos, kRepairedArchive))
    outcome.why = "Nothing could be recovered - left as it was";
  else if (const dos::Result<void> tested = TestRepaired(context); !tested) {
    outcome.why = tested.message();
    outcome.stopped = outcome.why == "Stopped - not repaired";
  }
  ClosePopup(ui);
  if (outcome.why.empty()) {
    if (dos.Rename(archive, backup) != dos::Status::kOk) {
      outcome.why = "The damaged original cannot be kept - not replaced";
    } else {
      if (RunCommand(ui, replace, TerminalUse::kKeepScreen, &exit_code) != 0 ||
          exit_code != 0 || !FileExists(dos, archive)) {
        outcome.in_place = dos.Rename(backup, archive) == dos::Status::kOk;
        outcome.why = outcome.in_place ? "The repaired archive could not be moved - left as it was"
                                       : "Not replaced; the damaged original is now " +
                                             dos.FullPath(backup).value_or(backup);
      } else {
        outcome.replaced = true;
      }
    }
  }
  // Nothing of a repair that did not take is left on drive C.
  if (FileExists(dos, kRepairedArchive)) dos.Erase(kRepairedArchive);
  if (outcome.replaced)
    AppendToReport(dos, "The damaged original is kept as " + dos.FullPath(backup).value_or(backup));
  else if (!outcome.in_place)
    AppendToReport(dos, outcome.why);
  return outcome;
}

// Members that could not be checked, or names extraction on DOS makes one: not clean, but
// nothing the repair can mend.
void HandleWarning(Context& context, bool name_clash) {
  Ui& ui = context.ui;
  Platform& platform = context.platform;
  Screen& screen = platform.screen;
  OpenPopup(ui, 27, 13, 53, 14, "WARNING", 2);
  screen.PutText(28, 13, name_clash ? "Names Clash on DOS!     " : "Members Not Checked!    ", 0x4F);
  screen.PutText(28, 14, "View Test report (y/n)? ", 0x4F);
  AttentionTone(platform.speaker);
  screen.SetCursor(52, 14);
  screen.SetCursorShape(CursorShape::Normal);
  const bool view = AskYesNo(ui);
  ClosePopup(ui);
  if (view) ViewReport(context);
}

// The damaged-archive dialogue: report, repair, repair report.
void HandleDamaged(Context& context, const std::string& archive) {
  Ui& ui = context.ui;
  Platform& platform = context.platform;
  Screen& screen = platform.screen;
  const Screen::Saved saved = screen.SaveAll();

  OpenPopup(ui, 27, 13, 53, 14, "WARNING", 2);
  screen.PutText(30, 13, "Errors found in ZIP ", 0x4F);
  screen.PutText(28, 14, "View Error report (y/n)?", 0x4F);
  AttentionTone(platform.speaker);
  screen.SetCursor(52, 14);
  screen.SetCursorShape(CursorShape::Normal);
  KeyClick(platform.speaker);
  const bool view = AskYesNo(ui);
  ClosePopup(ui);
  if (view) ViewReport(context);

  if (Ask(context, 16, "ZIP Test Failure", " Attempt to fix the ZIP (y/n) ?", 55)) {
    const RepairOutcome repaired = Repair(context, archive);
    if (repaired.stopped) ShowStopped(ui, archive, repaired.why);
    else if (!repaired.replaced) ShowRefusal(ui, archive, repaired.why);
    KeyClick(platform.speaker);
    // A repair refused before it ran has no report to show.
    if (repaired.ran && Ask(context, 15, repaired.replaced ? "Fix Complete" : "Fix Failed",
                            "  View ZIP FIX Report (y/n) ?", 54)) {
      screen.SetCursorShape(CursorShape::Hidden);
      ViewReport(context);
    }
    AttentionTone(platform.speaker);
    ShowCenteredMessage(ui, 12, repaired.replaced ? "Test/Fix Complete" : "Test/Fix Failed",
                        repaired.replaced   ? "  All Done...Good Luck!!"
                        : repaired.in_place ? "  ZIP Left As It Was!!"
                                            : " ZIP Renamed, Not Fixed!", 2);
    screen.SetCursorShape(CursorShape::Hidden);
    platform.keyboard.ReadKey();
    ClosePopup(ui);
  }
  screen.Restore(saved);
  context.panel->RereadKeeping(context.panel->CurrentName());
}

}  // namespace

void TestArchive(Context& context) {
  Ui& ui = context.ui;
  Platform& platform = context.platform;
  Screen& screen = platform.screen;
  DirList& panel = *context.panel;
  const Screen::Saved saved = screen.SaveAll();

  const std::string archive = panel.CurrentPath();
  const std::string test = TestLine(context.paths.pkunzip, archive);
  if (!panel.CurrentIsFile() || panel.CurrentName().find("ZIP") == std::string::npos) {
    ShowNotZipError(ui);
  } else if (CommandFits(ui, test, archive)) {
    screen.SetCursorShape(CursorShape::Hidden);
    ShowCenteredMessage(ui, 9, "Testing", "  Please Wait....", 2);
    // "  Please Wait.." then the percentage, filling the interior.
    const int16_t status = RunStep(ui, test, Step{46, 14, 0x4F, true});
    // An empty capture (drive C full) is no report, as for the repack: never a clean test.
    const std::vector<std::string> report = ReportLines(platform.dos);
    const bool reported = status == 0 && !report.empty();
    const bool damaged = reported && ReportHasErrors(report);
    ClosePopup(ui);
    if (status == kCommandStopped) {
      // Stopped by the user: a test changes nothing, and there is nothing to report.
    } else if (!reported) {
      ShowRefusal(ui, archive, "The test could not be run - no report");
    } else if (damaged) {
      HandleDamaged(context, archive);
    } else if (ReportHasWarnings(report)) {
      HandleWarning(context, ReportHasNameClashes(report));
    } else {
      ShowClean(context);
    }
  }
  KeyClick(platform.speaker);
  screen.Restore(saved);
  screen.SetCursorShape(CursorShape::Hidden);
}

}  // namespace zipnav
