#pragma once
// The DOS machine over the host file system: drives mapped to host directories, 8.3 names
// with deterministic aliases, DOS paths, directory search, attributes, the current drive and
// directories, environment, version, free space and exec. The program and every tool reach
// files and other programs only through this class.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zipnav::dos {

namespace fs = std::filesystem;

// Attribute bits as DOS gives them.
enum : uint8_t {
  kReadOnly = 0x01,
  kHidden = 0x02,
  kSystem = 0x04,
  kVolumeLabel = 0x08,
  kDirectory = 0x10,
  kArchive = 0x20,
  kAnyFile = 0x3F,
};

// DOS error codes, as DOS reports them.
enum class Status : uint16_t {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kAccessDenied = 5,
  kInvalidFormat = 11,  // exec of a program we cannot run (a DOS/Windows MZ executable)
  kInvalidDrive = 15,
  kNotSameDevice = 17,
  kNoMoreFiles = 18,
  kFileExists = 80,
};

struct DirEntry {
  std::string name;  // DOS name (upper case 8.3, or its alias)
  uint8_t attr = 0;
  uint32_t time = 0;  // packed DOS date-time
  uint32_t size = 0;  // clamped to 32 bits
};

// Everything that defines a machine: the drive map, the current drive and directories,
// the DOS environment. A child inherits it through its environment.
struct Config {
  std::map<char, fs::path> drives;            // 'C' -> host directory
  char current_drive = 'C';
  std::map<char, std::string> current_dirs;   // 'C' -> "\FILES" (below the root, no drive)
  std::string path = "C:\\DOS";               // DOS PATH
  std::string comspec = "C:\\COMMAND.COM";    // DOS COMSPEC
  uint16_t version = 0x1606;                  // low byte major, high byte minor: 6.22
};

class Machine {
 public:
  // Builds the machine from ZIPNAV_DRIVES, ZIPNAV_PATH, ZIPNAV_COMSPEC, ZIPNAV_DOSVER and,
  // in a child, the state its parent passed on; the start directory is the host working
  // directory seen through the longest mapped prefix. On a bad configuration, the one line
  // that names the fault.
  static std::variant<Machine, std::string> FromEnvironment();
  explicit Machine(Config config);

  const Config& config() const { return config_; }

  // Environment and version.
  uint16_t Version() const { return config_.version; }
  std::string GetEnv(std::string_view name) const;  // "PATH", "COMSPEC"; empty when absent

  // Drives and current directories.
  bool DriveExists(char letter) const;
  char CurrentDrive() const { return config_.current_drive; }
  bool SelectDrive(char letter);  // false, and nothing changes, when there is no such drive
  std::string CurrentDir(char drive = 0) const;  // "C:\FILES", a root as "C:\"; 0 = current
  // DOS ChDir: a path with a drive letter also makes that drive current. On failure nothing
  // changes.
  Status ChangeDir(std::string_view path);

  // Paths. FullPath canonicalises (drive, "\", ".", "..", upper case) without touching the
  // disk; nullopt for a path DOS would refuse.
  std::optional<std::string> FullPath(std::string_view path) const;
  // The host entry a DOS path names (through aliases, case-insensitively); nullopt when none.
  std::optional<fs::path> Resolve(std::string_view path) const;
  // The host path a new entry of this DOS path gets: an existing entry answering to the name
  // is reused, otherwise the upper-case name in the resolved parent. nullopt when the parent
  // does not exist.
  std::optional<fs::path> ResolveForCreate(std::string_view path) const;
  // The DOS path of a host path inside a mapped drive.
  std::optional<std::string> DosPathOf(const fs::path& host) const;
  bool IsDevice(std::string_view path) const;  // NUL, CON, PRN, AUX, LPT1 in any directory

  // Directory search, DOS wildcard rules, in a stable order. spec is "dir\mask" or a mask
  // relative to the current directory. The visitor returns false to stop early.
  using Visitor = std::function<bool(const DirEntry&)>;
  Status FindFiles(std::string_view spec, uint8_t attr, const Visitor& visit) const;
  Status GetAttr(std::string_view path, uint8_t& attr) const;

  Status MakeDir(std::string_view path);
  Status RemoveDir(std::string_view path);
  Status Erase(std::string_view path);
  Status Rename(std::string_view from, std::string_view to);  // within a drive; never onto an existing name

  // Free bytes of a drive as DOS reports them: a signed 32-bit count, clamped. 0 = current.
  int32_t FreeSpace(char drive = 0) const;

  // Runs a DOS program path with a parameter text and waits for it. Status kOk when it was
  // started and ended (its exit code in *exit_code), kFileNotFound when there is no such
  // program, kInvalidFormat for an MZ executable. The child runs in the host directory of
  // the current DOS directory and inherits this machine's state.
  Status Exec(std::string_view program, std::string_view params, int* exit_code = nullptr);

 private:
  Config config_;
};

// Matches a DOS name against a DOS mask ("*" and "?", "*" alone does not match an
// extension, "*.*" matches all), in upper case.
bool MatchesMask(std::string_view name, std::string_view mask);

// Packs a host time as a DOS date-time in local time, clamped to 1980..2107.
uint32_t PackDosTime(std::time_t t);

}  // namespace zipnav::dos
