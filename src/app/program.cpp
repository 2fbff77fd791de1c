#include "app/program.h"

#include <array>
#include <string_view>

#include "app/main_loop.h"
#include "diz/id_line.h"
#include "diz/logos.h"
#include "panel/panel.h"
#include "panel/status.h"
#include "program/command_lines.h"
#include "program/context.h"
#include "program/paths.h"
#include "program/find_on_path.h"
#include "program/runner.h"
#include "program/ui.h"
#include "program/work_files.h"
#include "ui/images.h"
#include "ui/info_screens.h"
#include "ui/packed_image.h"

namespace zipnav {

namespace {

// Located paths longer than a DOS path can be are stored cut.
constexpr size_t kMaxStoredPath = 79;

// One plain line, the error tone, and the end (exit code 1, nothing cleaned up).
[[noreturn]] void Fatal(Platform& platform, std::string_view line) {
  platform.console.WriteLine(line);
  ErrorTone(platform.speaker);
  EndProgram(1);
}

std::string Locate(Platform& platform, std::string_view name, dos::Snapshot& snapshot) {
  std::optional<std::string> full = FindOnPath(platform.dos, name, snapshot);
  if (!full) Fatal(platform, "Error: " + std::string(name) + " must be in current path!");
  return full->substr(0, kMaxStoredPath);
}

// In search order; the first one missing ends the program. The directories searched are
// read once for all eight.
LocatedPaths LocateFiles(Platform& platform) {
  dos::Snapshot snapshot;
  LocatedPaths paths;
  paths.logo_file = Locate(platform, "ZIPNAV.GRP", snapshot);
  paths.id_file = Locate(platform, "ZIPNAV.SYS", snapshot);
  paths.pkzip = Locate(platform, "PKZIP.EXE", snapshot);
  paths.pkzipfix = Locate(platform, "PKZIPFIX.EXE", snapshot);
  paths.pkunzip = Locate(platform, "PKUNZIP.EXE", snapshot);
  paths.deltree = Locate(platform, "DELTREE.EXE", snapshot);
  paths.move = Locate(platform, "MOVE.EXE", snapshot);
  paths.lha = Locate(platform, "LHA.EXE", snapshot);
  return paths;
}

// The eight files start-up needs, then the converters found where Enter looks for them.
void ListLocatedFiles(Platform& platform, const LocatedPaths& paths) {
  Console& console = platform.console;
  console.ClearPlainScreen();
  console.WriteLine("ZIPNAV.EXE will use the following files:-");
  console.WriteLine("");
  console.WriteLine("ZIPNAV.GRP  = " + paths.logo_file);
  console.WriteLine("ZIPNAV.SYS  = " + paths.id_file);
  console.WriteLine("PKZIP.EXE   = " + paths.pkzip);
  console.WriteLine("PKUNZIP.EXE = " + paths.pkunzip);
  console.WriteLine("PKZIPFIX.EXE= " + paths.pkzipfix);
  console.WriteLine("LHA.EXE     = " + paths.lha);
  console.WriteLine("MOVE.EXE    = " + paths.move);
  console.WriteLine("DELTREE.EXE = " + paths.deltree);
  for (const std::string kind : {"ARJ", "ARC"}) {
    const std::optional<std::string> tool = FindOnPath(platform.dos, kind + ".EXE");
    console.WriteLine(kind + ".EXE     = " +
                      (tool ? tool->substr(0, kMaxStoredPath)
                            : "not found - " + kind + " archives cannot be converted"));
  }
}

// From the version check to the first pass of the main loop, in this order.
void StartUp(Context& context, std::string_view first_arg) {
  Platform& platform = context.platform;
  context.start.dos_version = platform.dos.Version();
  context.start.dir = platform.dos.CurrentDir();
  if ((context.start.dos_version & 0xFF) < 6) Fatal(platform, "Error: Dos 6.x or better required!");

  context.paths = LocateFiles(platform);
  if (first_arg == "-v") {
    ListLocatedFiles(platform, context.paths);
    EndProgram(0);
  }

  dos::Result<dos::InstanceLock> lock = platform.dos.LockDriveC();
  if (!lock) {
    platform.console.WriteLine(lock.message());
    EndProgram(1);
  }
  context.run.instance_lock.emplace(std::move(*lock));

  ClearTempDir(context.ui, context.start.dir, context.paths.deltree);
  RemoveLeftovers(platform.dos);
  LoadLogoList(context);
  LoadIdLine(context);
  context.main_screen = MainScreenState{};

  platform.console.EnterFullScreen();
  context.run.full_screen = true;
  ShowSplash(platform, first_arg);
  const std::span<const uint8_t> main_screen = MainScreenImage();
  DrawPackedImage(platform.screen, main_screen, main_screen.size(), 0);
  KeyClick(platform.speaker);
  ShowStatusFields(platform.screen);
  ShowFreeSpace(platform);
  context.ui.colour_sets[0].SetPair(ColourSet::kFrame, 0x0E, 0x0E);
  context.panel = CreatePanel(platform, context.ui.colour_sets[0]);
}

// Ended where the user could not see the program (Esc or q at the too-small notice, a
// terminal that closed), perhaps in the middle of a command: what that command had on drive
// C goes now rather than at the next start. No key is read any more.
void CleanUpAfterConsoleEnd(Context& context) {
  dos::Machine& dos = context.platform.dos;
  dos.ChangeDir(context.start.dir);
  uint8_t attr = 0;
  if (dos.GetAttr(kTempDir, attr) == dos::Status::kOk && (attr & dos::kDirectory))
    RunCommand(context.ui, ClearTempDirLine(context.paths.deltree),
               TerminalUse::kHeldByCaller);
  RemoveLeftovers(dos);
}

}  // namespace

int RunProgram(Platform& platform, const std::vector<std::string>& args,
               const HostSettings& settings) {
  const std::string_view first_arg = args.empty() ? std::string_view{} : args.front();
  Ui ui(platform);
  Context context(platform, ui, settings);
  int code = 0;
  try {
    StartUp(context, first_arg);
    RunMainLoop(context);
  } catch (const ProgramExit& exit) {
    code = exit.code;
  } catch (const ConsoleEnd& end) {
    code = end.code;
    if (context.run.instance_lock) CleanUpAfterConsoleEnd(context);
  }
  if (context.run.full_screen) platform.console.LeaveFullScreen();
  return code;
}

}  // namespace zipnav
