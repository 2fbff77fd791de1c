#include "archive/maximize.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "archive/test_archive.h"
#include "panel/status.h"
#include "platform/dos/names.h"
#include "program/command_lines.h"
#include "program/popup.h"
#include "program/progress.h"
#include "program/refusal.h"
#include "program/runner.h"
#include "program/work_files.h"

namespace zipnav {

namespace {

constexpr int kStepCol = 25, kFirstStepRow = 11, kDoneCol = 51;
constexpr uint8_t kStepAttr = 0x4F;
constexpr std::string_view kStepLines[] = {
    " Making Temp Directory....", " Unzipping Selected File..", " Maximizing Compression...",
    " Removing Temp Directory.."};
constexpr const char* kStopped = "Stopped - left as it was";
// The repack row when the copy came out no smaller than the archive, which then stays.
constexpr std::string_view kKeptLine = " Original Is Smallest.....Kept";

void WriteStepLines(Screen& screen) {
  for (int i = 0; i < 4; ++i)
    screen.PutText(kStepCol, kFirstStepRow + i, kStepLines[i], kStepAttr);
}

void MarkDone(Screen& screen, int row) { screen.PutText(kDoneCol, row, "Done", kStepAttr); }

// The directory part of a full path ("C:\FILES\A.ZIP" gives "C:\FILES", "C:\A.ZIP" "C:\").
std::string DirectoryOf(std::string_view path) {
  const size_t split = path.find_last_of('\\');
  std::string dir(path.substr(0, split));
  if (dir.size() == 2 && dir[1] == ':') dir += '\\';
  return dir;
}

std::string NameOf(std::string_view path) {
  return std::string(path.substr(path.find_last_of('\\') + 1));
}

bool TempDirHoldsSomething(const dos::Machine& dos) {
  bool found = false;
  dos.FindFiles(std::string(kTempDir) + "\\*.*", dos::kAnyFile, [&](const dos::DirEntry& e) {
    found = e.name != "." && e.name != "..";
    return !found;
  });
  return found;
}

// A step that names the archive: by its full path where the line fits, otherwise by its bare
// name, run from the archive's own folder.
struct RepackStep {
  std::string line;
  bool from_folder = false;
};

RepackStep NamingArchive(std::string_view archive, const std::function<std::string(std::string_view)>& full,
                   const std::function<std::string(std::string_view)>& by_name) {
  std::string line = full(archive);
  if (line.size() <= kMaxCommandLine) return {std::move(line), false};
  return {by_name(NameOf(archive)), true};
}

// The command lines of one repack; each is checked before anything runs.
struct RepackSteps {
  RepackStep test, list, unpack, replace;
  std::string repack, test_copy, list_copy, remove;
};

RepackSteps StepsFor(const LocatedPaths& paths, const std::string& archive) {
  auto test = [&](std::string_view op) { return TestLine(paths.pkunzip, op); };
  auto list = [&](std::string_view op) { return ListLine(paths.pkunzip, op); };
  auto unpack = [&](std::string_view op) { return UnpackLine(paths.pkunzip, op); };
  auto unpack_from_folder = [&](std::string_view op) {
    return UnpackFromFolderLine(paths.pkunzip, op);
  };
  auto replace = [&](std::string_view op) {
    return ReplaceByCopyLine(paths.move, kPackingCopy, op);
  };
  return {NamingArchive(archive, test, test),
          NamingArchive(archive, list, list),
          NamingArchive(archive, unpack, unpack_from_folder),
          NamingArchive(archive, replace, replace),
          RepackLine(paths.pkzip, kPackingCopy),
          TestLine(paths.pkunzip, kPackingCopy),
          ListLine(paths.pkunzip, kPackingCopy),
          RemoveRepackTempDirLine(paths.deltree)};
}

enum class Ran { kOk, kFailed, kNoSpace, kStopped };

// Runs a line, from folder when asked (the current drive and directory come back after),
// showing its progress and letting the user stop it as shown says. kOk when the tool ran
// and ended with exit code 0.
Ran RunStep(Context& context, const RepackStep& step, const std::string& folder,
            const Step& shown = {}) {
  dos::Machine& dos = context.platform.dos;
  const std::string back = dos.CurrentDir();
  if (step.from_folder && dos.ChangeDir(folder) != dos::Status::kOk) return Ran::kFailed;
  int exit_code = -1;
  const int16_t status = RunCommand(context.ui, step.line, TerminalUse::kKeepScreen,
                                    &exit_code, shown);
  if (step.from_folder) dos.ChangeDir(back);
  if (status == kCommandStopped) return Ran::kStopped;
  if (status == 0 && exit_code == dos::kExitNoSpace) return Ran::kNoSpace;
  return status == 0 && exit_code == 0 ? Ran::kOk : Ran::kFailed;
}

Ran RunLine(Context& context, const std::string& line, const Step& shown = {}) {
  return RunStep(context, RepackStep{line, false}, "", shown);
}

// Runs a step whose report is captured in the work file and gives that report; an old work
// file goes first, so a step that did not run never leaves another's report to be read.
// stopped says whether the user stopped it.
std::vector<std::string> Captured(Context& context, const RepackStep& step, const std::string& folder,
                                  const Step& shown, bool& stopped) {
  dos::Machine& dos = context.platform.dos;
  if (!EraseEveryCase(dos, kWorkFile)) return {};
  stopped = RunStep(context, step, folder, shown) == Ran::kStopped;
  return ReportLines(dos);
}

// Why a test report does not vouch for every member, or nothing when it does.
std::string Doubt(const std::vector<std::string>& report, std::string_view whose) {
  if (report.empty()) return std::string(whose) + " could not be tested";
  if (ReportHasErrors(report)) return std::string(whose) + " fails its test";
  if (ReportHasWarnings(report)) return std::string(whose) + " holds members that cannot be checked";
  return {};
}

// The members as a sorted list of (name, CRC, size), to compare two listings.
std::vector<std::string> MemberKeys(const std::vector<ListedMember>& members) {
  std::vector<std::string> keys;
  for (const ListedMember& m : members) keys.push_back(m.name + '\0' + m.crc + '\0' + m.size);
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Fails with why the archive must stay as it is, before anything is unpacked.
dos::Result<void> CheckArchive(Context& context, const std::string& archive,
                               const RepackSteps& steps, std::vector<ListedMember>& members) {
  dos::Machine& dos = context.platform.dos;
  const std::string folder = DirectoryOf(archive);
  if (HasReadOnlyAttr(dos, archive)) return dos::Failure{"The archive is read-only - left as it was"};
  if (!FolderWritable(dos, folder))
    return dos::Failure{"The folder cannot be written to - left as it was"};
  // Reading the archive is the unpacking row's first part, shown and stoppable there.
  const Step shown{kDoneCol, 12, kStepAttr, true};
  bool stopped = false;
  const std::vector<std::string> report = Captured(context, steps.test, folder, shown, stopped);
  if (stopped) return dos::Failure{kStopped};
  if (ReportSaysNotAZip(report)) return dos::Failure{"Not a ZIP archive - left as it was"};
  // Damaged members would stay in the copy; F2 is the way to mend it.
  if (ReportHasErrors(report))
    return dos::Failure{"The archive is damaged (see F2) - left as it was"};
  // Names extraction makes one (a Unicode path field can name a member onto another).
  if (ReportHasNameClashes(report)) return dos::Failure{"Names differ only in case - left as it was"};
  if (std::string doubt = Doubt(report, "The archive"); !doubt.empty())
    return dos::Failure{doubt + " - left as it was"};
  members = ListedMembers(Captured(context, steps.list, folder, shown, stopped));
  if (stopped) return dos::Failure{kStopped};
  if (members.empty()) return dos::Failure{"The archive could not be listed - left as it was"};
  // Extracted into a DOS directory, twins become one file and the repack would lose one.
  if (HasCaseTwins(members)) return dos::Failure{"Names differ only in case - left as it was"};
  return {};
}

// Packs the copy from c:\zipnav.tmp (the current directory of C) and checks it against the
// archive's own member list; fails with why it must not replace the archive.
dos::Result<void> PackCopy(Context& context, const std::string& archive, const RepackSteps& steps,
                           const std::vector<ListedMember>& members) {
  dos::Machine& dos = context.platform.dos;
  if (!MakePackingCopy(dos, archive))
    return dos::Failure{"No room on drive C for the repacked copy - left as it was"};
  const Step shown{kDoneCol, 13, kStepAttr, true};
  switch (RunLine(context, steps.repack, shown)) {
    case Ran::kStopped: return dos::Failure{kStopped};
    case Ran::kFailed: return dos::Failure{"The repacked copy could not be made - left as it was"};
    case Ran::kNoSpace:
      return dos::Failure{"Not enough disk space on drive C for the repacked copy - left as it was"};
    case Ran::kOk: break;
  }
  bool stopped = false;
  const std::vector<std::string> report =
      Captured(context, RepackStep{steps.test_copy}, "", shown, stopped);
  if (stopped) return dos::Failure{kStopped};
  if (std::string doubt = Doubt(report, "The repacked copy"); !doubt.empty())
    return dos::Failure{doubt + " - left as it was"};
  const std::vector<ListedMember> repacked =
      ListedMembers(Captured(context, RepackStep{steps.list_copy}, "", shown, stopped));
  if (stopped) return dos::Failure{kStopped};
  if (TestedMembers(report).size() != repacked.size() || MemberKeys(repacked) != MemberKeys(members))
    return dos::Failure{"The repacked copy differs from the archive - left as it was"};
  return {};
}

// Why a repack left the archive as it was, and whether that was the user's stop.
struct LeftAsItWas {
  std::string why;
  bool stopped = false;
};

void Show(Ui& ui, const std::string& archive, const std::optional<LeftAsItWas>& left) {
  if (!left) return;
  if (left->stopped) ShowStopped(ui, archive, left->why);
  else ShowRefusal(ui, archive, left->why);
}

uintmax_t HostSize(const dos::Machine& dos, std::string_view path) {
  const std::optional<std::filesystem::path> host = dos.Resolve(path);
  std::error_code ec;
  const uintmax_t size = host ? std::filesystem::file_size(*host, ec) : 0;
  return ec ? 0 : size;
}

// The repack steps on one archive, "Done" on each step row that ended as it should; the
// caller shows why the archive was left as it was, after its own closing line.
std::optional<LeftAsItWas> Repack(Context& context, const std::string& archive) {
  Ui& ui = context.ui;
  Platform& platform = context.platform;
  Screen& screen = platform.screen;
  dos::Machine& dos = platform.dos;
  const RepackSteps steps = StepsFor(context.paths, archive);
  for (const std::string* line :
       {&steps.test.line, &steps.list.line, &steps.unpack.line, &steps.replace.line,
        &steps.repack, &steps.test_copy, &steps.list_copy, &steps.remove})
    if (!CommandFits(ui, *line, archive)) return std::nullopt;

  KeyClick(platform.speaker);
  screen.SetCursor(kDoneCol, 12);
  std::vector<ListedMember> members;
  if (const dos::Result<void> checked = CheckArchive(context, archive, steps, members); !checked)
    return LeftAsItWas{checked.message(), checked.message() == kStopped};
  ClearTempDir(ui, context.start.dir, context.paths.deltree);
  const bool made = dos.MakeDir(kTempDir) == dos::Status::kOk;
  const std::string saved_dir = context.panel->CurrentDir();
  const std::string folder = DirectoryOf(archive);
  // Packing takes everything in the current directory of C: it runs only inside the
  // temporary directory.
  if (!made || dos.ChangeDir(kTempDir) != dos::Status::kOk) {
    if (made) RunLine(context, steps.remove);
    return LeftAsItWas{"C:\\ZIPNAV.TMP cannot be used - left as it was"};
  }
  MarkDone(screen, 11);
  KeyClick(platform.speaker);
  screen.SetCursor(kDoneCol, 12);

  const Ran unpacked = RunStep(context, steps.unpack, folder, Step{kDoneCol, 12, kStepAttr, true});
  if (unpacked == Ran::kOk) MarkDone(screen, 12);
  KeyClick(platform.speaker);
  screen.SetCursor(kDoneCol, 13);

  std::string problem;
  if (unpacked == Ran::kStopped) problem = kStopped;
  else if (unpacked == Ran::kNoSpace)
    problem = "Not enough disk space on drive C to extract the members - left as it was";
  else if (!TempDirHoldsSomething(dos)) problem = "Nothing could be extracted - left as it was";
  else if (unpacked != Ran::kOk) problem = "Not every member could be extracted - left as it was";
  else if (const dos::Result<void> packed = PackCopy(context, archive, steps, members); !packed)
    problem = packed.message();
  dos.ChangeDir(saved_dir);
  // A copy no smaller saves nothing: the archive stays as it was, and the row says so.
  const bool kept = problem.empty() && HostSize(dos, kPackingCopy) >= HostSize(dos, archive);
  if (problem.empty() && !kept &&
      (RunStep(context, steps.replace, folder) != Ran::kOk || FileExists(dos, kPackingCopy)))
    problem = "The repacked copy could not be moved - left as it was";
  EraseEveryCase(dos, kPackingCopy);
  if (kept) screen.PutText(kStepCol, 13, kKeptLine, kStepAttr);
  else if (problem.empty()) MarkDone(screen, 13);
  KeyClick(platform.speaker);

  screen.SetCursor(kDoneCol, 14);
  if (RunLine(context, steps.remove) == Ran::kOk && !dos.Resolve(kTempDir)) MarkDone(screen, 14);
  if (problem.empty()) return std::nullopt;
  return LeftAsItWas{problem, problem == kStopped};
}

}  // namespace

void MaximizeArchive(Context& context) {
  DirList& panel = *context.panel;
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
    const std::optional<LeftAsItWas> left = Repack(context, panel.CurrentPath());
    // The work has ended: no "Please Wait..." stays under what the user is shown next.
    screen.PutText(27, 16, " Press ANY KEY to Continue ", 0x4F);
    Show(context.ui, panel.CurrentPath(), left);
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
  DirList& panel = *context.panel;
  Platform& platform = context.platform;
  Screen& screen = platform.screen;
  const Screen::Saved saved = screen.SaveAll();
  const YesNo answer = AskAreYouSureOrBack(ui, "Maximize Selections");
  ClosePopup(ui);
  // Esc backs out with nothing to acknowledge; N, like Y, ends on the closing popup.
  if (answer == YesNo::kEsc) {
    screen.Restore(saved);
    return;
  }
  if (answer == YesNo::kYes) {
    ShowProgress(screen, " Maximizing..  0%");
    int index = panel.FirstMarked();
    const int count = panel.MarkedCount();
    for (int i = 1; i <= count; ++i) {
      // As long as the panel's own paths: a step that would not fit names the archive from
      // its folder, and one that still cannot is refused there, never cut.
      MaximizeOne(context, index, JoinPath(panel.CurrentDir(), panel.EntryName(index)));
      ShowProgress(screen, ProgressText(" Maximizing..", i, count));
      panel.NextMarked(index);
    }
    panel.RereadKeeping(panel.CurrentName());
  }
  ShowCenteredMessage(ui, 12, "Maximizing", " All Done! (Press a Key)", 2);
  platform.keyboard.ReadKey();
  ClosePopup(ui);
  screen.Restore(saved);
}

void MaximizeOne(Context& context, int index, const std::string& work_path) {
  Ui& ui = context.ui;
  DirList& panel = *context.panel;
  Platform& platform = context.platform;
  Screen& screen = platform.screen;
  const Screen::Saved saved = screen.SaveAll();
  const std::string name = panel.EntryName(index);
  if (dos::Upper(name).find("ZIP") == std::string::npos) {
    ShowNotZipError(ui);
  } else {
    OpenSecondPopup(ui, 25, 10, 55, 15, "Maximizing " + name.substr(0, 12), 2);
    WriteStepLines(screen);
    Show(ui, work_path, Repack(context, work_path));
    AttentionPause(platform.speaker);  // closes without a key: long enough to be read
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
