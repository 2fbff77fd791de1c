#include "app/main_loop.h"

#include "archive/add_files.h"
#include "archive/file_commands.h"
#include "archive/list_archive.h"
#include "archive/maximize.h"
#include "archive/select_action.h"
#include "archive/test_archive.h"
#include "diz/description_screen.h"
#include "panel/status.h"
#include "program/command_lines.h"
#include "program/popup.h"
#include "program/runner.h"
#include "program/work_files.h"
#include "ui/images.h"
#include "ui/info_screens.h"

namespace zipnav {

void RunMainLoop(Context& context) {
  do {
    context.panel->Process();
    KeyClick(context.platform.speaker);
    Dispatch(context, context.panel->LastCommand());
  } while (!context.run.exit_requested);
  ExitCleanup(context);
}

void Dispatch(Context& context, uint16_t code) {
  Platform& platform = context.platform;
  switch (code) {
    case command::kSelect: SelectAction(context, OpenDescriptionScreen); break;
    case command::kQuit: ConfirmExit(context); break;
    case command::kTest: TestArchive(context); break;
    case command::kList: ListArchive(context); break;
    case command::kMaximize: MaximizeArchive(context); break;
    case command::kViewText: ViewTextFiles(context); break;
    case command::kAddFiles: AddMarkedFiles(context); break;
    case command::kCreateArchive: CreateArchive(context); break;
    case command::kAddInfo: AddInfoFile(context); break;
    case command::kHelp: ShowImageScreen(platform, MainHelpImage()); break;
    case command::kInfo: ShowImageScreen(platform, InfoImage()); break;
    case command::kMembers: ShowMembersScreen(context.ui, context.settings.members_check); break;
    case command::kToggleMask:
      ToggleMask(platform, context.main_screen, *context.panel);
      break;
    case command::kCycleSort:
      CycleSort(platform, context.main_screen, *context.panel);
      break;
    case command::kToggleDrives:
      ToggleDrives(platform, context.main_screen, *context.panel);
      break;
    case command::kHiddenHelp: ShowHiddenHelp(context.ui); break;
    case command::kRename: RenameItem(context); break;
    case command::kMove: MoveItem(context); break;
    case command::kMakeDir: MakeDirectory(context); break;
    case command::kDelete: DeleteItem(context); break;
    default: break;  // F10 and the commands whose handlers are not there
  }
}

void ConfirmExit(Context& context) {
  Screen& screen = context.platform.screen;
  const Screen::Saved saved = screen.SaveAll();
  const bool yes = AskAreYouSure(context.ui, "Exit Program");
  ClosePopup(context.ui);
  screen.Restore(saved);
  if (yes) context.run.exit_requested = true;
}

void ExitCleanup(Context& context) {
  Platform& platform = context.platform;
  Screen& screen = platform.screen;
  if (context.panel) context.panel->Close();
  context.panel.reset();
  screen.ClearWindow();
  if (FileExists(platform.dos, kWorkFile))
    RunCommand(context.ui, EraseWorkFileLine());
  EndRun(platform.dos);
  platform.dos.ChangeDir(context.start.dir);
  screen.SetTextAttr(0x0E);
  screen.ClearWindow();
  screen.SetCursorShape(CursorShape::Normal);
}

}  // namespace zipnav
