// The real entry point: the DOS machine from the environment, the terminal, its keyboard
// and speaker, and the program on them.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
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

constexpr const char* kUsage =
    "usage: zipnav [-n | -v | --help]\n"
    "  a full-screen archive manager with the look and keys of DOS; starts in the\n"
    "  current directory, seen through its drive (/ is Z: unless ZIPNAV_DRIVES says)\n"
    "  -n      no opening splash screen\n"
    "  -v      list the files the program will use, and end\n"
    "  --help  this text\n"
    "variables:\n"
    "  ZIPNAV_DRIVES         drive letters mapped to host directories, C=/path;D=/other\n"
    "  ZIPNAV_PATH           the DOS PATH for the tools and data files (C:\\DOS)\n"
    "  ZIPNAV_COMSPEC        the command interpreter (C:\\COMMAND.COM)\n"
    "  ZIPNAV_DOSVER         the DOS version reported (6.22)\n"
    "  ZIPNAV_SOUND          auto, off, console, audio or wav:FILE\n"
    "  ZIPNAV_ESCDELAY       milliseconds after which a lone ESC byte is Esc (25)\n"
    "  ZIPNAV_MOUSE          off: no mouse reports\n"
    "  ZIPNAV_MEMBERS_CHECK  the members-only password's check value (F9)\n"
    "  ZIPNAV_KEYECHO        1 or text: show each key's BIOS code instead\n"
    "  COLORTERM, TERM       the terminal's colours\n"
    "  XDG_DATA_HOME, HOME   where the default drive C is\n"
    "exit status: 0 ended by the user or after -v, 1 a fault named on one line\n";

// Drive C as ZIPNAV_DRIVES maps it, or the default one, which --help does not make.
int PrintUsage(const zipnav::HostSettings& settings) {
  std::fputs(kUsage, stdout);
  if (settings.drives_mapped) {
    std::puts("drive C: as ZIPNAV_DRIVES maps it");
  } else if (const std::optional<std::filesystem::path> drive_c = zipnav::dos::DefaultDriveC()) {
    std::printf("drive C: %s\n", drive_c->c_str());
  }
  return 0;
}

// The default drive C is the program's own: every start points its tool links at this
// installation (so a moved install keeps working) and copies in missing data files. A drive
// C the user maps is theirs and needs nothing.
struct SeedFrom {
  std::filesystem::path tools_dir;
  std::optional<std::filesystem::path> data_dir;  // none for a mapped drive C
};

zipnav::dos::Result<SeedFrom> SeedSource(const zipnav::HostSettings& settings) {
  namespace dos = zipnav::dos;
  if (settings.drives_mapped) return SeedFrom{};
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return dos::Failure{"zipnav: cannot find its own binary: " + ec.message()};
  const std::optional<std::filesystem::path> data_dir = dos::InstalledDataDirOf(program);
  // A binary outside an installed layout or a build tree has nothing to seed from.
  if (!data_dir)
    return dos::Failure{"zipnav: no share/zipnav beside " + program.parent_path().string() +
                        " to set up drive C from: run the installed zipnav or the build's bin/zipnav, "
                        "or map a drive C of your own with ZIPNAV_DRIVES"};
  return SeedFrom{dos::ToolsDirOf(program), data_dir};
}

zipnav::dos::Result<void> SeedDefaultDriveC(const zipnav::dos::Machine& machine, const SeedFrom& from) {
  if (!from.data_dir) return {};
  const zipnav::dos::Result<void> seeded =
      zipnav::dos::SeedDriveC(machine.config().drives.at('C'), from.tools_dir, *from.data_dir);
  if (!seeded) return zipnav::dos::Failure{"zipnav: cannot set up drive C: " + seeded.message()};
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zipnav;
  // The one place the host's settings are read; everything below is handed them.
  const HostSettings settings = ReadHostSettings([](const char* name) { return std::getenv(name); });
  if (argc > 1 && std::string_view(argv[1]) == "--help") return PrintUsage(settings);
  // Before the default drive C is made: a binary with nothing to seed it from leaves none.
  const dos::Result<SeedFrom> seed_from = SeedSource(settings);
  if (!seed_from) {
    std::fprintf(stderr, "%s\n", seed_from.message().c_str());
    return 1;
  }
  dos::Result<dos::Machine> machine = dos::Machine::FromEnvironment();
  if (!machine) {
    std::fprintf(stderr, "%s\n", machine.message().c_str());
    return 1;
  }
  if (const dos::Result<void> seeded = SeedDefaultDriveC(*machine, *seed_from); !seeded) {
    std::fprintf(stderr, "%s\n", seeded.message().c_str());
    return 1;
  }
  Screen screen;
  Terminal terminal(screen, STDIN_FILENO, STDOUT_FILENO,
                    {settings.colour_mode, settings.mouse, settings.default_cursor_style,
                     settings.linux_console});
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
