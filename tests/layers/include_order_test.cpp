// Every quoted #include of src/ and tools/ runs down the order of the rooms:
//   platform/dos -> the terminal (screen, keyboard, speaker) -> toolkit -> program (core)
//   -> ui, panel -> archive, diz -> app,
// never up, never between rooms of one level. The tools use only the DOS machine and each
// other; zipnav-process also uses the core for the program's command lines and reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace zipnav {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = ZIPNAV_SOURCE_DIR;

// Headers the build writes, by the room that makes them.
const std::vector<std::pair<std::string, std::string>> kGenerated = {{"packed_images.h", "images"}};

// The room of a file by its path below the source root; empty for a file in no known room.
std::string RoomOf(const std::string& path) {
  static const std::vector<std::pair<std::string, std::string>> rooms = {
      {"src/platform/dos/", "dos"},         {"src/platform/", "terminal"},
      {"src/toolkit/", "toolkit"},          {"src/program/", "core"},
      {"src/ui/", "ui"},                    {"src/panel/", "panel"},
      {"src/archive/", "archive"},          {"src/diz/", "diz"},
      {"src/app/", "app"},                  {"tools/process/", "process"},
      {"tools/", "tools"},
  };
  for (const auto& [prefix, room] : rooms)
    if (path.starts_with(prefix)) return room;
  return {};
}

// The level of a room of the program; a room may include only rooms of a lower level.
int LevelOf(const std::string& room) {
  static const std::vector<std::pair<std::string, int>> levels = {
      {"dos", 0}, {"terminal", 1}, {"toolkit", 2}, {"core", 3}, {"images", 3}, {"ui", 4},
      {"panel", 4}, {"archive", 5}, {"diz", 5}, {"app", 6}};
  for (const auto& [name, level] : levels)
    if (name == room) return level;
  return -1;
}

bool Allowed(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return false;
  if (from == to) return true;
  if (from == "tools") return to == "dos";
  if (from == "process") return to == "tools" || to == "core" || to == "dos";
  if (to == "tools" || to == "process") return false;
  const int from_level = LevelOf(from), to_level = LevelOf(to);
  return from_level >= 0 && to_level >= 0 && to_level < from_level;
}

// The path below the source root an include names, searched as the build's include
// directories are: beside the file, then src/, tools/ and the root.
std::optional<std::string> Resolve(const fs::path& file, const std::string& name) {
  for (const fs::path& dir : {file.parent_path(), kRoot / "src", kRoot / "tools", kRoot}) {
    const fs::path candidate = (dir / name).lexically_normal();
    if (fs::is_regular_file(candidate)) return candidate.lexically_relative(kRoot).string();
  }
  return std::nullopt;
}

struct Arrow {
  std::string file, include, problem;
};

std::vector<Arrow> WrongArrows() {
  const std::regex quoted(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<Arrow> wrong;
  for (const char* top : {"src", "tools"}) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kRoot / top)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      const std::string file = entry.path().lexically_relative(kRoot).string();
      const std::string from = RoomOf(file);
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, quoted)) continue;
        const std::string name = match[1];
        std::string to;
        if (const std::optional<std::string> target = Resolve(entry.path(), name)) {
          to = RoomOf(*target);
        } else {
          for (const auto& [generated, room] : kGenerated)
            if (name == generated) to = room;
          if (to.empty()) {
            wrong.push_back({file, name, "names no file of the tree"});
            continue;
          }
        }
        if (!Allowed(from, to))
          wrong.push_back({file, name, "runs from " + (from.empty() ? "no room" : from) + " to " +
                                           (to.empty() ? "no room" : to)});
      }
    }
  }
  return wrong;
}

TEST(IncludeOrder, TheRulesKeepTheOrder) {
  struct Case {
    std::string from_file, to_file;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"src/ui/text_viewer.cpp", "src/program/exit.h", true},
      {"src/program/runner.cpp", "src/ui/text_viewer.h", false},  // core up to ui
      {"src/program/context.h", "src/panel/panel.h", false},
      {"src/panel/panel.cpp", "src/ui/images.h", false},           // one level, two rooms
      {"src/archive/select_action.cpp", "src/diz/description_screen.h", false},
      {"src/diz/description_screen.cpp", "src/archive/maximize.h", false},
      {"src/diz/logos.cpp", "src/panel/panel_key_table.h", true},
      {"src/app/main_loop.cpp", "src/diz/description_screen.h", true},
      {"src/archive/list_archive.cpp", "src/app/main_loop.h", false},
      {"src/toolkit/browser.cpp", "src/program/paths.h", false},
      {"src/toolkit/window.h", "src/platform/screen/screen.h", true},
      {"src/platform/screen/terminal.cpp", "src/toolkit/window.h", false},
      {"src/platform/dos/machine.cpp", "src/platform/screen/screen.h", false},
      {"src/platform/screen/terminal.cpp", "src/platform/dos/dos.h", true},
      {"tools/pkzip/main.cpp", "src/platform/dos/dos.h", true},
      {"tools/pkzip/main.cpp", "tools/ziplib/pack.h", true},
      {"tools/pkzip/main.cpp", "src/platform/screen/screen.h", false},
      {"tools/pkzip/main.cpp", "src/program/command_lines.h", false},
      {"tools/ziplib/pack.cpp", "tools/process/job.h", false},
      {"tools/process/job.cpp", "src/program/reports.h", true},
      {"tools/process/job.cpp", "src/archive/maximize.h", false},
      {"src/program/runner.cpp", "tools/toolcli/progress.h", false},
      {"src/newroom/thing.cpp", "src/program/exit.h", false},      // a room the order lacks
  };
  for (const Case& c : cases)
    EXPECT_EQ(Allowed(RoomOf(c.from_file), RoomOf(c.to_file)), c.allowed)
        << c.from_file << " -> " << c.to_file;
}

TEST(IncludeOrder, NoIncludeOfTheTreeRunsUpOrAcross) {
  const std::vector<Arrow> wrong = WrongArrows();
  for (const Arrow& arrow : wrong)
    ADD_FAILURE() << arrow.file << ": #include \"" << arrow.include << "\" " << arrow.problem;
  EXPECT_TRUE(wrong.empty());
}

// The host's settings are read once, by the app (main.cpp), and handed down. The DOS machine
// reads its own variables (drives, PATH, the state a child inherits) and the tools are
// programs of their own, so src/platform/dos and tools/ are not asked.
TEST(IncludeOrder, OnlyTheAppReadsTheHostEnvironment) {
  const std::regex reads(R"((^|[^A-Za-z0-9_])(secure_)?getenv\s*\()");
  std::vector<std::string> readers;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kRoot / "src")) {
    const std::string file = entry.path().lexically_relative(kRoot).string();
    if (!entry.is_regular_file() || file.starts_with("src/app/") ||
        file.starts_with("src/platform/dos/"))
      continue;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);)
      if (std::regex_search(line, reads)) readers.push_back(file + ": " + line);
  }
  for (const std::string& reader : readers) ADD_FAILURE() << reader;
  EXPECT_TRUE(readers.empty());
}

}  // namespace
}  // namespace zipnav
