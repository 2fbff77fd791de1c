#include "archive/maximize.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <system_error>

#include "archive/progress.h"
#include "archive/refusal.h"
#include "archive/runner.h"
#include "archive/test_archive.h"
#include "ui/popup.h"

namespace zipnav {

namespace {

constexpr int kStepCol = 25, kFirstStepRow = 11, kDoneCol = 51;
constexpr uint8_t kStepAttr = 0x4F;
constexpr std::string_view kStepLines[] = {
    " Making Temp Directory....", " Unzipping Selected File..", " Maximizing Compression...",
    " Removing Temp Directory.."};
// The repacked copy beside the archive until it takes the archive's place. Without "ZIP" in
// it, so no archive the command accepts can have this name.
constexpr std::string_view kCopyName = "QUILLAR.$$$";
constexpr const char* kStopped = "Stopped - left as it was";

void WriteStepLines(Screen& screen) {
  for (int i = 0; i < 4; ++i)
    screen.PutText(kStepCol, kFirstStepRow + i, kStepLines[i], kStepAttr);
}

void MarkDone(Screen& screen, int row) { screen.PutText(kDoneCol, row, "Done", kStepAttr); }

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The directory part of a full path ("C:\FILES\A.ZIP" gives "C:\FILES", "C:\A.ZIP" "C:").
std::string DirectoryOf(std::string_view path) {
  return std::string(path.substr(0, path.find_last_of('\\')));
}

bool TempDirHoldsSomething(const dos::Machine& dos) {
  bool found = false;
  dos.FindFiles(std::string(kTempDir) + "\\*.*", dos::kAnyFile, [&](const dos::DirEntry& e) {
    found = e.name != "." && e.name != "..";
    return !found;
  });
  return found;
}

bool CopyArchive(dos::Machine& dos, std::string_view from, std::string_view to) {
  const std::optional<std::filesystem::path> source = dos.Resolve(from);
  const std::optional<std::filesystem::path> target = dos.ResolveForCreate(to);
  if (!source || !target) return false;
  std::error_code ec;
  std::filesystem::copy_file(*source, *target, std::filesystem::copy_options::overwrite_existing, ec);
  return !ec;
}

// The names of a report in one spelling, so that the two reports compare.
std::set<std::string> MemberSet(const std::vector<std::string>& report) {
  std::set<std::string> names;
  for (std::string name : TestedMembers(report)) {
    std::replace(name.begin(), name.end(), '\\', '/');
    names.insert(std::move(name));
  }
  return names;
}

// The command lines of one repack; each is checked before anything runs.
struct RepackLines {
  std::string test_old, unpack, repack, test_copy, replace, remove;
};

// Packs a copy of the archive from c:\zipnav.tmp (the current directory of C) and puts it in
// the archive's place only when it tests clean and holds every member of the archive. Gives
// why the archive was left as it was, or nothing when it was replaced.
std::string PackAndReplace(Context& context, const std::string& archive, const std::string& copy,
                           const RepackLines& lines) {
  Ui& ui = context.ui;
  dos::Machine& dos = context.platform.dos;
  const Step step{kDoneCol, 13, kStepAttr, true};
  if (RunStep(ui, lines.test_old, kSwapGeneral, step) == kCommandStopped) return kStopped;
  const std::vector<std::string> old_report = ReportLines(dos);
  if (old_report.empty()) return "The archive could not be tested - left as it was";
  // Its damaged members would stay in the copy; F2 is the way to mend it.
  if (ReportHasErrors(old_report)) return "The archive is damaged (see F2) - left as it was";
  if (!CopyArchive(dos, archive, copy)) return "No room for the repacked copy - left as it was";

  std::string problem;
  if (RunStep(ui, lines.repack, kSwapGeneral, step) == kCommandStopped ||
      RunStep(ui, lines.test_copy, kSwapGeneral, step) == kCommandStopped) {
    dos.Erase(copy);
    return kStopped;
  }
  const std::vector<std::string> new_report = ReportLines(dos);
  if (new_report.empty() || ReportHasErrors(new_report)) {
    problem = "The repacked copy fails its test - left as it was";
  } else {
    const std::set<std::string> before = MemberSet(old_report), after = MemberSet(new_report);
    if (!std::includes(after.begin(), after.end(), before.begin(), before.end()))
      problem = "The repacked copy misses members - left as it was";
  }
  if (problem.empty()) {
    RunCommand(ui, lines.replace, kSwapGeneral);
    if (FileExists(dos, copy)) problem = "The repacked copy could not be moved - left as it was";
  }
  if (FileExists(dos, copy)) dos.Erase(copy);
  return problem;
}

// The repack steps on one archive, "Done" on each step row that ended as it should.
void Repack(Context& context, const std::string& archive) {
  Ui& ui = context.ui;
  Platform& platform = context.platform;
  Screen& screen = platform.screen;
  dos::Machine& dos = platform.dos;
  const LocatedPaths& paths = context.paths;
  const std::string copy = JoinPath(DirectoryOf(archive), kCopyName);
  const RepackLines lines{TestLine(paths.pkunzip, archive), UnpackLine(paths.pkunzip, archive),
                          RepackLine(paths.pkzip, copy),    TestLine(paths.pkunzip, copy),
                          ReplaceByCopyLine(paths.move, copy, archive),
                          RemoveRepackTempDirLine(paths.deltree)};
  for (const std::string* line : {&lines.test_old, &lines.unpack, &lines.repack,
                                  &lines.test_copy, &lines.replace, &lines.remove})
    if (!CommandFits(ui, *line, archive)) return;

  KeyClick(platform.speaker);
  screen.SetCursor(kDoneCol, 12);
  ClearTempDir(ui, context.start_dir, paths.deltree);
  const bool made = dos.MakeDir(kTempDir) == dos::Status::kOk;
  const std::string saved_dir = context.panel->CurrentDir();
  // Packing takes everything in the current directory of C: it runs only inside the
  // temporary directory.
  if (!made || dos.ChangeDir(kTempDir) != dos::Status::kOk) {
    if (made) RunCommand(ui, lines.remove, kSwapGeneral);
    ShowRefusal(ui, archive, "C:\\ZIPNAV.TMP cannot be used - left as it was");
    return;
  }
  MarkDone(screen, 11);
  KeyClick(platform.speaker);
  screen.SetCursor(kDoneCol, 12);

  const bool unpacked = RunStep(ui, lines.unpack, kSwapGeneral,
                                Step{kDoneCol, 12, kStepAttr, true}) != kCommandStopped;
  if (unpacked) MarkDone(screen, 12);
  KeyClick(platform.speaker);
  screen.SetCursor(kDoneCol, 13);

  const std::string problem = !unpacked ? std::string(kStopped)
                              : TempDirHoldsSomething(dos)
                                  ? PackAndReplace(context, archive, copy, lines)
                                  : "Nothing could be extracted - left as it was";
  if (problem.empty()) MarkDone(screen, 13);
  KeyClick(platform.speaker);

  dos.ChangeDir(saved_dir);
  screen.SetCursor(kDoneCol, 14);
  RunCommand(ui, lines.remove, kSwapGeneral);
  MarkDone(screen, 14);
  if (!problem.empty()) ShowRefusal(ui, archive, problem);
}

}  // namespace

std::vector<std::string> TestedMembers(const std::vector<std::string>& report) {
  // Each member has a line of its own: the outcome in a 7-character field after two blanks,
  // the name, and for a skipped or damaged one the reason in brackets.
  std::vector<std::string> names;
  for (const std::string& line : report) {
    const bool ok = line.starts_with("  OK     ");
    if (!ok && !line.starts_with("  SKIP   ") && !line.starts_with("  error  ")) continue;
    std::string name = line.substr(9);
    if (!ok) name = name.substr(0, name.rfind(" ("));
    names.push_back(std::move(name));
  }
  return names;
}

void MaximizeArchive(Context& context) {
  Panel& panel = *context.panel;
  Platform& platform = context.platform;
  Screen& screen = platform.screen;
  if (panel.MarkedCount() > 0) {
    MaximizeMarked(context);
    ShowFreeSpace(platform);
    return;
  }
  const Screen::Saved saved = screen.SaveAll();
  if (!panel.CurrentIsFile() || panel.CurrentName().find("ZIP") == std::string::npos) {
    ShowNotZipError(context.ui);
  } else {
    OpenPopup(context.ui, 25, 10, 55, 16, "Maximizing", 2);
    WriteStepLines(screen);
    screen.PutText(32, 16, " Please Wait... ", 0xCF);
    Repack(context, panel.CurrentPath());
    screen.PutText(27, 16, " Press ANY KEY to Continue ", 0x4F);
    AttentionTone(platform.speaker);
    screen.SetCursorShape(CursorShape::Hidden);
    platform.keyboard.ReadKey();
    ClosePopup(context.ui);
    KeyClick(platform.speaker);
    panel.RereadKeeping(panel.CurrentName());
  }
  screen.Restore(saved);
  ShowFreeSpace(platform);
  screen.SetCursorShape(CursorShape::Hidden);
}

void MaximizeMarked(Context& context) {
  Ui& ui = context.ui;
  Panel& panel = *context.panel;
  Platform& platform = context.platform;
  Screen& screen = platform.screen;
  const Screen::Saved saved = screen.SaveAll();
  ShowCenteredMessage(ui, 11, "Maximize Selections", " Are You Sure (Y/N) ?", 2);
  screen.SetCursor(50, 14);
  screen.SetCursorShape(CursorShape::Normal);
  AttentionTone(platform.speaker);
  const bool yes = AskYesNo(ui);
  ClosePopup(ui);
  // N: nothing was done, so there is nothing to acknowledge and no key to take.
  if (!yes) {
    screen.Restore(saved);
    return;
  }
  ShowProgress(screen, " Maximizing..  0%");
  int index = panel.FirstMarked();
  const int count = panel.MarkedCount();
  for (int i = 1; i <= count; ++i) {
    const std::string work_path = JoinPath(panel.CurrentDir(), panel.EntryName(index));
    if (WorkPathFits(ui, work_path)) MaximizeOne(context, index, work_path);
    ShowProgress(screen, ProgressText(" Maximizing..", i, count));
    panel.NextMarked(index);
  }
  panel.RereadKeeping(panel.CurrentName());
  ShowCenteredMessage(ui, 12, "Maximizing", " All Done! (Press a Key)", 2);
  platform.keyboard.ReadKey();
  ClosePopup(ui);
  screen.Restore(saved);
}

void MaximizeOne(Context& context, int index, const std::string& work_path) {
  Ui& ui = context.ui;
  Panel& panel = *context.panel;
  Platform& platform = context.platform;
  Screen& screen = platform.screen;
  const Screen::Saved saved = screen.SaveAll();
  const std::string name = panel.EntryName(index);
  if (Upper(name).find("ZIP") == std::string::npos) {
    ShowNotZipError(ui);
  } else {
    OpenSecondPopup(ui, 25, 10, 55, 15, "Maximizing " + name.substr(0, 12), 2);
    WriteStepLines(screen);
    Repack(context, work_path);
    AttentionTone(platform.speaker);
    screen.SetCursorShape(CursorShape::Hidden);
    CloseSecondPopup(ui);
    KeyClick(platform.speaker);
    panel.RereadKeeping(panel.CurrentName());
  }
  screen.Restore(saved);
  ShowFreeSpace(platform);
  screen.SetCursorShape(CursorShape::Hidden);
}

}  // namespace zipnav
