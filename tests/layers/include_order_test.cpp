// Every #include of src/ and tools/, quoted or in angle brackets, in a source file of any
// extension, runs down the order of the rooms:
//   platform/dos -> the terminal (screen, keyboard, speaker) -> toolkit -> program (core)
//   -> ui, panel -> archive, diz -> app,
// never up, never between rooms of one level. The tools use only the DOS machine and each
// other; zipnav-process also uses the core for the program's command lines and reports.
#include <gtest/gtest.h>

#include <algorithm>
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

struct Include {
  std::string name;
  bool quoted = false;  // "name": looked for beside the file first; <name>: in the include path
};

// The include a line makes, if any.
std::optional<Include> IncludeOf(const std::string& line) {
  static const std::regex include(R"(^\s*#\s*include\s*(["<])([^">]+)[">])");
  std::smatch match;
  if (!std::regex_search(line, match, include)) return std::nullopt;
  return Include{match[2], match[1] == "\""};
}

// C and C++ sources and headers, whatever their extension.
bool IsSource(const fs::path& path) {
  static const std::vector<std::string> extensions = {".h",  ".hh", ".hpp", ".hxx", ".inc", ".ipp",
                                                      ".tcc", ".c", ".cc",  ".cpp", ".cxx"};
  return std::find(extensions.begin(), extensions.end(), path.extension().string()) != extensions.end();
}

// The path below the source root an include names, searched as the build's include
// directories are: beside the file (quoted only), then src/, tools/ and the root. Nothing
// for a system header.
std::optional<std::string> Resolve(const fs::path& file, const Include& include) {
  std::vector<fs::path> dirs = {kRoot / "src", kRoot / "tools", kRoot};
  if (include.quoted) dirs.insert(dirs.begin(), file.parent_path());
  for (const fs::path& dir : dirs) {
    const fs::path candidate = (dir / include.name).lexically_normal();
    if (fs::is_regular_file(candidate)) return candidate.lexically_relative(kRoot).string();
  }
  return std::nullopt;
}

struct Arrow {
  std::string file, include, problem;
};

// What is wrong with one include of a file (below the source root), or nothing.
std::optional<std::string> Problem(const fs::path& file, const Include& include) {
  const std::string from = RoomOf(file.lexically_relative(kRoot).string());
  std::string to;
  if (const std::optional<std::string> target = Resolve(file, include)) {
    to = RoomOf(*target);
  } else {
    for (const auto& [generated, room] : kGenerated)
      if (include.name == generated) to = room;
    if (to.empty()) {
      if (!include.quoted) return std::nullopt;  // a system header
      return "names no file of the tree";
    }
  }
  if (Allowed(from, to)) return std::nullopt;
  return "runs from " + (from.empty() ? "no room" : from) + " to " + (to.empty() ? "no room" : to);
}

std::vector<Arrow> WrongArrows() {
  std::vector<Arrow> wrong;
  for (const char* top : {"src", "tools"}) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kRoot / top)) {
      if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
      const std::string file = entry.path().lexically_relative(kRoot).string();
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) {
        const std::optional<Include> include = IncludeOf(line);
        if (!include) continue;
        if (std::optional<std::string> problem = Problem(entry.path(), *include))
          wrong.push_back({file, include->name, *problem});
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

// Every way a file of the tree can be named is read and judged as the compiler finds it.
TEST(IncludeOrder, EveryIncludeFormAndSourceExtensionIsRead) {
  struct Case {
    const char* file;  // below the source root
    const char* line;
    bool wrong;
  };
  const Case cases[] = {
      {"src/program/runner.cpp", "#include <ui/text_viewer.h>", true},  // angle brackets, up
      {"src/program/runner.cpp", "#include \"ui/text_viewer.h\"", true},
      {"src/program/runner.cpp", "  #  include   <ui/text_viewer.h>", true},
      {"src/program/runner.cpp", "#include \"../ui/text_viewer.h\"", true},  // beside the file
      {"src/ui/text_viewer.cpp", "#include <program/exit.h>", false},
      {"src/program/runner.cpp", "#include <vector>", false},             // system headers
      {"src/program/runner.cpp", "#include <sys/stat.h>", false},
      {"src/program/runner.cpp", "#include \"no/such/file.h\"", true},
      {"tools/pkzip/main.cpp", "#include <platform/screen/screen.h>", true},
      {"tools/pkzip/main.cpp", "#include <ziplib/pack.h>", false},
      {"src/program/runner.cpp", "// #include <ui/text_viewer.h>", false},  // no include
  };
  for (const Case& c : cases) {
    const std::optional<Include> include = IncludeOf(c.line);
    const bool wrong = include && Problem(kRoot / c.file, *include).has_value();
    EXPECT_EQ(wrong, c.wrong) << c.file << ": " << c.line;
  }
  for (const char* name : {"a.h", "a.hpp", "a.hh", "a.inc", "a.ipp", "a.c", "a.cc", "a.cpp", "a.cxx"})
    EXPECT_TRUE(IsSource(name)) << name;
  for (const char* name : {"CMakeLists.txt", "a.py", "a.md"}) EXPECT_FALSE(IsSource(name)) << name;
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
