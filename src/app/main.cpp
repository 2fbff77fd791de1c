// The real entry point: the DOS machine from the environment, the terminal, its keyboard
// and speaker, and the program on them.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "app/program.h"
#include "platform/keyboard/terminal_keyboard.h"
#include "platform/screen/terminal.h"
#include "platform/speaker/tone_speaker.h"

namespace {

// ZIPNAV_KEYECHO=1: a diagnostic for checking a terminal's keys. Shows the BIOS code of
// each key pressed, in hex, one after another; Esc twice in a row leaves.
int EchoKeys(zipnav::Platform& platform) {
  zipnav::Screen& screen = platform.screen;
  platform.console.EnterFullScreen();
  screen.SetTextAttr(0x07);
  screen.ClearWindow();
  screen.Write("Key codes (Esc twice leaves):\n");
  uint16_t last = 0;
  for (;;) {
    const uint16_t key = platform.keyboard.ReadKey();
    if (key == 0x011B && last == 0x011B) break;
    char text[8];
    std::snprintf(text, sizeof text, "%04X ", key);
    screen.Write(text);
    last = key;
  }
  platform.console.LeaveFullScreen();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zipnav;
  auto machine = dos::Machine::FromEnvironment();
  if (const std::string* error = std::get_if<std::string>(&machine)) {
    std::fprintf(stderr, "%s\n", error->c_str());
    return 1;
  }
  Screen screen;
  Terminal terminal(screen);
  TerminalKeyboard keyboard(terminal);
  const std::unique_ptr<Speaker> speaker = MakeSpeaker(terminal);
  Platform platform{std::get<dos::Machine>(machine), screen, keyboard, *speaker, terminal};
  if (const char* echo = std::getenv("ZIPNAV_KEYECHO"); echo && std::string(echo) == "1")
    return EchoKeys(platform);
  return RunProgram(platform, std::vector<std::string>(argv + 1, argv + argc));
}
