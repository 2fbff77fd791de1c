#include "archive/list_archive.h"

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "panel/panel_key_table.h"
#include "panel/status.h"
#include "platform/dos/host_file.h"
#include "platform/keyboard/keys.h"
#include "program/command_lines.h"
#include "program/commands.h"
#include "program/popup.h"
#include "program/refusal.h"
#include "program/runner.h"
#include "program/work_files.h"
#include "toolkit/browser.h"
#include "ui/text_viewer.h"

namespace zipnav {

namespace {

// A name nothing extracted can match: the NfoList needs only its first mask.
constexpr std::string_view kNoMatch = "c:\\zipnav.tmp\\xz.zx";

bool HasText(std::string_view name, std::string_view text) {
  return name.find(text) != std::string_view::npos;
}

using Clock = std::chrono::steady_clock;

// How long F3 waits for the listing's first page before it says "Loading": the popup
// announces a wait, and a page that comes within a tenth of a second was none to announce.
constexpr auto kFirstPageGrace = std::chrono::milliseconds(100);

// How soon F3 looks again for the report the interpreter is about to make: it comes a
// millisecond or two after the start, with the listing's first page close behind, so the
// looks stay frequent for that long and then thin out to one a millisecond for an
// interpreter slow to start.
constexpr auto kQuickReportLook = std::chrono::microseconds(100);
constexpr auto kQuickReportLooks = std::chrono::milliseconds(5);
constexpr auto kSlowReportLook = std::chrono::milliseconds(1);

// The previous report, held open: erased while held, its storage is given back only when
// this closes, not while F3 is starting (a long report took a millisecond to free).
dos::HostFile HoldOldReport(const dos::Machine& dos) {
  const std::optional<std::filesystem::path> host = dos.Resolve(kWorkFile);
  return dos::HostFile(host ? open(host->c_str(), O_RDONLY | O_CLOEXEC) : -1);
}

// The listing tool, started beside the program so that the viewer can show its report as
// it comes; null when it cannot be, and the listing then runs to its end first.
std::unique_ptr<dos::Child> StartListing(Context& context, std::string_view line) {
  // An old report must never show before the tool's redirection has replaced it.
  if (!EraseEveryCase(context.platform.dos, kWorkFile)) return nullptr;
  return StartCommand(context.ui, line);
}

// Waits until the report is there or the tool has ended, at most until deadline.
void WaitForReport(const dos::Machine& dos, dos::Child& lister, Clock::time_point deadline) {
  const Clock::time_point slow_after = Clock::now() + kQuickReportLooks;
  while (!FileExists(dos, kWorkFile) && !lister.Ended() && Clock::now() < deadline) {
    std::this_thread::sleep_for(Clock::now() < slow_after
                                    ? std::chrono::microseconds(kQuickReportLook)
                                    : std::chrono::microseconds(kSlowReportLook));
  }
}

// Whether, within the grace, the report came to hold the viewer's first page (its lines
// ended by line feeds) or the tool ended (the viewer then has all there will be).
bool FirstPageInGrace(const dos::Machine& dos, dos::Child& lister) {
  const Clock::time_point deadline = Clock::now() + kFirstPageGrace;
  WaitForReport(dos, lister, deadline);
  const std::optional<std::filesystem::path> host = dos.Resolve(kWorkFile);
  if (lister.Ended() || !host) return lister.Ended();
  // Only a plain file opens.
  PagedFile report(Browser::kMaxBuffer);
  if (report.Open(*host, [&] { return !lister.Ended() && Clock::now() < deadline; }) !=
      PagedFile::OpenResult::kOk)
    return lister.Ended();
  return report.HasLines(kViewerPageLines) || lister.Ended();
}

// Keys typed while the listing loaded were for no question, but an Esc among them was the
// user leaving F3 before its viewer came: it leaves at once.
bool EscTypedAhead(Ui& ui) {
  Keyboard& keyboard = ui.platform.keyboard;
  bool esc = false;
  while (keyboard.KeyPressed())
    if (keyboard.ReadKey() == key::kEsc) esc = true;
  return esc;
}

// The report as it is written, until the user leaves (at once with leave_at_once). Left
// before the tool is done, the tool is stopped and its part of a listing erased, never left
// as if whole.
void ViewListing(Context& context, dos::Child& lister, bool leave_at_once) {
  dos::Machine& dos = context.platform.dos;
  WaitForReport(dos, lister, Clock::time_point::max());
  // Without its report file the interpreter has said why on the terminal.
  if (!FileExists(dos, kWorkFile)) context.platform.console.Repaint();
  if (!leave_at_once)
    OpenTextViewer(context.ui, kWorkFile, [&lister] { return !lister.Ended(); });
  if (lister.Ended()) return;
  lister.Stop();
  EraseEveryCase(dos, kWorkFile);
}

void RemoveTempDir(Context& context) {
  RunCommand(context.ui, RemoveTextTempDirLine(context.paths.deltree));
}

// The list until Esc: Enter on a file shows it; every other command is ignored.
void BrowseTextFiles(Context& context, DirList& list) {
  Screen& screen = context.platform.screen;
  for (;;) {
    list.Process();
    KeyClick(context.platform.speaker);
    const uint16_t command = list.LastCommand();
    if (command == command::kQuit) return;
    if (command == command::kSelect) {
      const Screen::Saved saved = screen.SaveAll();
      OpenTextViewer(context.ui, list.CurrentPath());
      screen.Restore(saved);
    }
  }
}

// Steps from the extraction to the removal; the temporary directory exists throughout.
void ShowExtracted(Context& context, const std::string& saved_dir) {
  Ui& ui = context.ui;
  dos::Machine& dos = context.platform.dos;
  ShowCenteredMessage(ui, 9, "Searching", "  Please Wait....", 2);
  int exit_code = 0;
  RunCommand(ui, ExtractTextFilesLine(context.paths.pkunzip, context.panel->CurrentPath()),
             TerminalUse::kKeepScreen, &exit_code);
  const bool too_large = exit_code == kPkunzipTooLarge;

  std::unique_ptr<DirList> list = CreateNfoList(context);
  list->SetMasks({"c:\\zipnav.tmp\\*.*", std::string(kNoMatch), std::string(kNoMatch),
                  std::string(kNoMatch), std::string(kNoMatch)},
                 dos::kAnyFile);
  list->ReadNow();
  // Counted with "..", so two or more means at least one file came out.
  const int count = list->EntryCount();
  // By name, not by place: a name sorting before ".." ("!read.me") must stay.
  for (int i = 1; i <= list->EntryCount(); ++i)
    if (list->EntryName(i) == "..") {
      list->RemoveEntry(i);
      break;
    }
  ClosePopup(ui);

  if (count >= 2) {
    if (too_large) {
      ShowCenteredMessage(ui, 15, "TextView", " Some Too Large To View (>" +
                                                  std::to_string(kTextViewLimitMiB) + "MB)", 2);
      AttentionTone(context.platform.speaker);
      context.platform.keyboard.ReadKey();
      ClosePopup(ui);
    }
    BrowseTextFiles(context, *list);
    list->Close();
    list.reset();
    dos.ChangeDir(saved_dir);
    ShowCenteredMessage(ui, 14, "Please Wait", " Removing Temporary Files...", 2);
    RemoveTempDir(context);
    ClosePopup(ui);
  } else {
    list.reset();
    // Why nothing came out, when it was not for want of text files.
    ShowCenteredMessage(ui, 12, "TextView",
                        too_large                            ? " Too Large To View (>" +
                                                                   std::to_string(kTextViewLimitMiB) + "MB)"
                        : exit_code == kPkunzipDiskFull      ? " Not Enough Space On C!"
                                                             : " No Visual Files Found!!",
                        2);
    AttentionPause(context.platform.speaker);
    dos.ChangeDir(saved_dir);
    RemoveTempDir(context);
    ClosePopup(ui);
  }
}

}  // namespace

std::unique_ptr<DirList> CreateNfoList(Context& context) {
  DirListConfig config;
  config.window = Rect{33, 7, 47, 14};
  config.colours = context.ui.colour_sets[1];
  config.formats.names_only = true;
  config.window_options = WindowOptions{};  // the popups' opening effect and shadow
  config.floor_dir = "C:\\ZIPNAV.TMP";
  return std::make_unique<DirList>(context.platform, PanelKeyTable(), config,
                                   std::string(kTempDir) + "\\");
}

void ListArchive(Context& context) {
  Ui& ui = context.ui;
  Screen& screen = context.platform.screen;
  DirList& panel = *context.panel;
  const Screen::Saved saved = screen.SaveAll();

  const std::string archive = panel.CurrentPath();
  const std::string list = ListLine(context.paths.pkunzip, archive);
  if (!panel.CurrentIsFile() || !HasText(panel.CurrentName(), "ZIP")) {
    ShowNotZipError(ui);
  } else if (CommandFits(ui, list, archive)) {
    screen.SetWindow(Rect{});
    const dos::HostFile old_report = HoldOldReport(context.platform.dos);
    const std::unique_ptr<dos::Child> lister = StartListing(context, list);
    if (!lister) {
      ShowCenteredMessage(ui, 9, "Loading", "  Please Wait....", 2);
      RunCommand(ui, list);
      ClosePopup(ui);
      OpenTextViewer(ui, kWorkFile);
    } else {
      // The tool goes on writing while the popup's effects run.
      if (!FirstPageInGrace(context.platform.dos, *lister)) {
        ShowCenteredMessage(ui, 9, "Loading", "  Please Wait....", 2);
        ClosePopup(ui);
      }
      ViewListing(context, *lister, EscTypedAhead(ui));
    }
  }
  screen.Restore(saved);
  ShowFreeSpace(context.platform);
}

void ViewTextFiles(Context& context) {
  Ui& ui = context.ui;
  Platform& platform = context.platform;
  dos::Machine& dos = platform.dos;
  DirList& panel = *context.panel;
  const std::string saved_dir = dos.CurrentDir();
  uint8_t attr = 0;
  if (dos.GetAttr(kTempDir, attr) == dos::Status::kOk && (attr & dos::kDirectory))
    RemoveTempDir(context);
  const Screen::Saved saved = platform.screen.SaveAll();

  const std::string archive = panel.CurrentPath();
  if (!panel.CurrentIsFile() || !HasText(panel.CurrentName(), ".ZIP")) {
    ShowNotZipError(ui);
  } else if (CommandFits(ui, ExtractTextFilesLine(context.paths.pkunzip, archive), archive)) {
    if (dos.MakeDir(kTempDir) == dos::Status::kOk)
      ShowExtracted(context, saved_dir);
    else
      ShowRefusal(ui, "C:\\ZIPNAV.TMP", "The temporary directory cannot be made");
  }
  KeyClick(platform.speaker);
  platform.screen.Restore(saved);
}

}  // namespace zipnav
