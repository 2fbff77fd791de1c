// The real entry point: the DOS machine from the environment, the terminal, its keyboard
// and speaker, and the program on them.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/dos/seed.h"
#include "platform/host_settings.h"
#include "platform/keyboard/terminal_keyboard.h"
#include "platform/screen/terminal.h"
#include "platform/speaker/tone_speaker.h"

namespace {

// ZIPNAV_KEYECHO=1: a diagnostic for checking a terminal's keys. Shows the BIOS code of
// each key pressed, in hex, one after another; Esc twice in a row leaves. ZIPNAV_KEYECHO=text
// reads them as a text field does.
int EchoKeys(zipnav::Platform& platform, zipnav::KeyMode mode) {
  zipnav::Screen& screen = platform.screen;
  platform.console.EnterFullScreen();
  screen.SetTextAttr(0x07);
  screen.ClearWindow();
  screen.Write("Key codes (Esc twice leaves):\n");
  uint16_t last = 0;
  for (;;) {
    const uint16_t key = platform.keyboard.Read(mode);
    if (key == 0x011B && last == 0x011B) break;
    char text[8];
    std::snprintf(text, sizeof text, "%04X ", key);
    screen.Write(text);
    last = key;
  }
  platform.console.LeaveFullScreen();
  return 0;
}

// The default drive C is the program's own: every start points its tool links at this
// installation (so a moved install keeps working) and copies in missing data files. A drive
// C the user maps is theirs; a binary outside an installed layout has nothing to seed from.
zipnav::dos::Result<void> SeedDefaultDriveC(const zipnav::dos::Machine& machine,
                                            const zipnav::HostSettings& settings) {
  namespace dos = zipnav::dos;
  if (settings.drives_mapped) return {};
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return dos::Failure{"zipnav: cannot find its own binary: " + ec.message()};
  const std::optional<std::filesystem::path> data_dir = dos::InstalledDataDirOf(program);
  if (!data_dir) return {};
  const dos::Result<void> seeded =
      dos::SeedDriveC(machine.config().drives.at('C'), dos::ToolsDirOf(program), *data_dir);
  if (!seeded) return dos::Failure{"zipnav: cannot set up drive C: " + seeded.message()};
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zipnav;
  // The one place the host's settings are read; everything below is handed them.
  const HostSettings settings = ReadHostSettings([](const char* name) { return std::getenv(name); });
  dos::Result<dos::Machine> machine = dos::Machine::FromEnvironment();
  if (!machine) {
    std::fprintf(stderr, "%s\n", machine.message().c_str());
    return 1;
  }
  if (const dos::Result<void> seeded = SeedDefaultDriveC(*machine, settings); !seeded) {
    std::fprintf(stderr, "%s\n", seeded.message().c_str());
    return 1;
  }
  Screen screen;
  Terminal terminal(screen, STDIN_FILENO, STDOUT_FILENO,
                    {settings.colour_mode, settings.mouse, settings.default_cursor_style});
  TerminalKeyboard keyboard(terminal, settings.escape_delay_ms);
  const std::unique_ptr<Speaker> speaker = MakeSpeaker(terminal, settings.sound);
  Platform platform{*machine, screen, keyboard, *speaker, terminal};
  if (settings.key_echo) {
    try {
      return EchoKeys(platform, *settings.key_echo);
    } catch (const ConsoleEnd& end) {
      return end.code;
    }
  }
  return RunProgram(platform, std::vector<std::string>(argv + 1, argv + argc), settings);
}
