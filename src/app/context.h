#pragma once
// The program's state for the whole run, handed to every command handler as its one
// argument: the platform, the dialogue state, the panel, what start-up located and the
// main-screen state.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/command_lines.h"
#include "panel/panel.h"
#include "panel/status.h"
#include "platform/platform.h"
#include "ui/ui.h"

namespace zipnav {

// Set once by start-up, each cut to 79 characters.
struct LocatedPaths {
  std::string logo_file;  // ZIPNAV.GRP
  std::string id_file;    // ZIPNAV.SYS
  std::string pkzip;
  std::string pkzipfix;
  std::string pkunzip;
  std::string deltree;
  std::string move;
  std::string lha;
};

// Ends the program from anywhere inside it: thrown in the program layer and caught only by
// RunProgram, which returns the code.
struct ProgramExit {
  int code = 0;
};
[[noreturn]] void EndProgram(int code);

// The description work file (also where tool reports are captured).
inline constexpr std::string_view kWorkFilePath = kWorkFile;

struct Context {
  Context(Platform& platform, Ui& ui) : platform(platform), ui(ui) {}

  Platform& platform;
  Ui& ui;
  std::unique_ptr<Panel> panel;  // created at the end of start-up, released at exit

  LocatedPaths paths;
  std::string start_dir;  // drive and directory at start, e.g. "C:\BBS\FILES"
  uint16_t dos_version = 0;

  std::optional<dos::InstanceLock> instance_lock;  // drive C is ours while we run
  bool full_screen = false;  // the terminal is given back on every way out
  MainScreenState main_screen;
  bool exit_requested = false;
  int logo_count = 0;   // LoadLogoList
  std::vector<std::string> logo_names;  // LoadLogoList: the picker's item texts
  std::string id_line;  // LoadIdLine
};

}  // namespace zipnav
