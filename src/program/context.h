#pragma once
// The program's state for the whole run, handed to every command handler as its one
// argument: the platform, the dialogue state, the host settings, the panel, and named parts for what start-up
// located and found, what the run holds, the main-screen toggles and the logo and ID state.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_settings.h"
#include "platform/platform.h"
#include "program/exit.h"
#include "program/ui.h"
#include "toolkit/dir_list.h"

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

// What start-up found before anything else.
struct StartFacts {
  std::string dir;  // drive and directory at start, e.g. "C:\BBS\FILES"
  uint16_t dos_version = 0;
};

// What the run holds until its end.
struct RunHold {
  std::optional<dos::InstanceLock> instance_lock;  // drive C is ours while we run
  bool full_screen = false;  // the terminal is given back on every way out
  bool exit_requested = false;
};

// The F5, F6 and F7 toggles of the main screen.
struct MainScreenState {
  bool ShowAllFiles = false;  // false: the archive masks
  int SortMode = 1;           // 1 Name, 2 Size, 3 Date
  bool ShowDrives = false;
};

// The logos of the logo file and the author ID line, loaded at start-up.
struct LogoIdState {
  int logo_count = 0;                   // LoadLogoList
  std::vector<std::string> logo_names;  // LoadLogoList: the picker's item texts
  std::string id_line;                  // LoadIdLine
};

struct Context {
  Context(Platform& platform, Ui& ui, const HostSettings& settings = {})
      : platform(platform), ui(ui), settings(settings) {}

  Platform& platform;
  Ui& ui;
  HostSettings settings;  // read once at the start
  // The main panel (the panel room's Panel), created at the end of start-up, released at exit.
  std::unique_ptr<DirList> panel;

  LocatedPaths paths;
  StartFacts start;
  RunHold run;
  MainScreenState main_screen;
  LogoIdState logo_id;
};

}  // namespace zipnav
