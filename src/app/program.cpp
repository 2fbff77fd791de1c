#include "app/program.h"

#include "platform/keyboard/keys.h"

namespace zipnav {

int RunProgram(Platform& platform, const std::vector<std::string>& /*args*/) {
  Screen& screen = platform.screen;
  platform.console.EnterFullScreen();
  screen.SetTextAttr(0x1F);
  screen.ClearWindow();
  screen.PutText(31, 12, "QUiLLAR v1", 0x1E);
  screen.PutText(27, 14, "Press a key to leave.", 0x1F);
  platform.keyboard.ReadKey();
  screen.SetTextAttr(0x0E);
  screen.ClearWindow();
  platform.console.LeaveFullScreen();
  return 0;
}

}  // namespace zipnav
