#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <system_error>

#include "platform/dos/dos.h"
#include "platform/dos/machine_state.h"

namespace zipnav::dos {

namespace {

constexpr const char* kDrives = "ZIPNAV_DRIVES";
constexpr const char* kPath = "ZIPNAV_PATH";
constexpr const char* kComspec = "ZIPNAV_COMSPEC";
constexpr const char* kVersion = "ZIPNAV_DOSVER";
constexpr const char* kCurrentDrive = "ZIPNAV_DRIVE";
constexpr const char* kCurrentDirs = "ZIPNAV_CURDIRS";

const char* Env(const char* name) { return std::getenv(name); }

std::vector<std::string_view> SplitList(std::string_view text) {
  std::vector<std::string_view> items;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) items.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

// "C" or "c" before "=": the drive letter, upper case.
std::optional<char> DriveLetter(std::string_view item) {
  if (item.size() < 2 || item[1] != '=') return std::nullopt;
  char letter = item[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  return letter;
}

Result<void> ParseDrives(std::string_view text, std::map<char, fs::path>& drives) {
  for (std::string_view item : SplitList(text)) {
    auto letter = DriveLetter(item);
    if (!letter || item.size() == 2)
      return Failure{std::string(kDrives) + ": \"" + std::string(item) +
                     "\" is not LETTER=DIRECTORY"};
    std::error_code ec;
    fs::path dir = fs::absolute(fs::path(item.substr(2)), ec).lexically_normal();
    if (ec || !fs::is_directory(dir, ec))
      return Failure{std::string(kDrives) + ": drive " + *letter + ": " +
                     std::string(item.substr(2)) + " is not a directory"};
    drives[*letter] = dir;  // a later entry wins
  }
  if (!drives.count('C')) return Failure{std::string(kDrives) + " maps no drive C:"};
  return {};
}

std::optional<uint16_t> ParseVersion(std::string_view text) {
  auto digits = [](std::string_view part) {
    return !part.empty() && part.size() <= 3 && part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  size_t dot = text.find('.');
  std::string_view major = text.substr(0, dot);
  std::string_view minor = dot == std::string_view::npos ? "0" : text.substr(dot + 1);
  if (!digits(major) || !digits(minor) || minor.size() > 2) return std::nullopt;
  int major_value = std::stoi(std::string(major));
  int minor_value = std::stoi(std::string(minor)) * (minor.size() == 1 ? 10 : 1);
  if (major_value > 255) return std::nullopt;
  return static_cast<uint16_t>(minor_value << 8 | major_value);
}

// The current drive and directories a parent passed on.
Result<void> ApplyParentState(Machine& machine, Config& config) {
  std::string_view drive = Env(kCurrentDrive);
  if (drive.size() != 1 || !machine.DriveExists(drive[0]))
    return Failure{std::string(kCurrentDrive) + ": \"" + std::string(drive) +
                   "\" is not a mapped drive"};
  const char* dirs = Env(kCurrentDirs);
  for (std::string_view item : SplitList(dirs ? dirs : "")) {
    auto letter = DriveLetter(item);
    std::string dir(item.substr(std::min<size_t>(2, item.size())));
    auto full = letter ? machine.FullPath(std::string{*letter, ':'} + dir) : std::nullopt;
    if (!full || dir.empty() || dir[0] != '\\' || full->substr(2) != dir)
      return Failure{std::string(kCurrentDirs) + ": \"" + std::string(item) +
                     "\" is not LETTER=\\DIRECTORY"};
    config.current_dirs[*letter] = dir;
  }
  config.current_drive = static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0])));
  return {};
}

}  // namespace

std::optional<fs::path> DefaultDriveC() {
  fs::path data_home;
  if (const char* xdg = Env("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute()) {
    data_home = xdg;
  } else if (const char* home = Env("HOME"); home && *home) {
    data_home = fs::path(home) / ".local" / "share";
  } else {
    return std::nullopt;
  }
  return data_home / "zipnav" / "drive_c";
}

std::string VersionText(uint16_t version) {
  std::string minor = std::to_string(version >> 8);
  if (minor.size() < 2) minor.insert(0, "0");
  return std::to_string(version & 0xFF) + "." + minor;
}

std::vector<std::pair<std::string, std::string>> StateVariables(const Config& config) {
  std::string drives, dirs;
  for (const auto& [letter, dir] : config.drives) {
    if (!drives.empty()) drives += ';';
    drives += std::string{letter, '='} + dir.string();
  }
  for (const auto& [letter, dir] : config.current_dirs) {
    if (!dirs.empty()) dirs += ';';
    dirs += std::string{letter, '='} + (dir.empty() ? "\\" : dir);
  }
  return {{kDrives, drives},
          {kPath, config.path},
          {kComspec, config.comspec},
          {kVersion, VersionText(config.version)},
          {kCurrentDrive, std::string(1, config.current_drive)},
          {kCurrentDirs, dirs}};
}

bool InheritedMachineState() { return Env(kCurrentDrive) != nullptr; }

Result<Machine> Machine::FromEnvironment() {
  Config config;
  if (const char* drives = Env(kDrives)) {
    if (Result<void> parsed = ParseDrives(drives, config.drives); !parsed) return parsed.failure();
  } else {
    auto drive_c = DefaultDriveC();
    if (!drive_c)
      return Failure{std::string("neither XDG_DATA_HOME nor HOME is set: no place for drive C:; set ") +
                     kDrives};
    std::error_code ec;
    fs::create_directories(*drive_c, ec);
    if (ec || !fs::is_directory(*drive_c))
      return Failure{"cannot make drive C: at " + drive_c->string() + ": " + ec.message()};
    config.drives['C'] = *drive_c;
    config.drives['Z'] = "/";
  }
  if (const char* path = Env(kPath)) config.path = path;
  if (const char* comspec = Env(kComspec)) config.comspec = comspec;
  if (const char* version = Env(kVersion)) {
    auto parsed = ParseVersion(version);
    if (!parsed)
      return Failure{std::string(kVersion) + ": \"" + version + "\" is not a DOS version such as 6.22"};
    config.version = *parsed;
  }

  Machine machine(config);
  if (Env(kCurrentDrive)) {
    if (Result<void> applied = ApplyParentState(machine, config); !applied)
      return applied.failure();
    return Machine(std::move(config));
  }
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  auto start = ec ? std::nullopt : machine.DosPathOf(cwd);
  if (!start || machine.ChangeDir(*start) != Status::kOk) machine.ChangeDir("C:\\");
  return machine;
}

}  // namespace zipnav::dos
