#pragma once
// The DOS machine over the host file system: drives mapped to host directories, 8.3 names
// with deterministic aliases, DOS paths, directory search, attributes, the current drive and
// directories, environment, version, free space and exec. The program and every tool reach
// files and other programs only through this class.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/host_file.h"
#include "platform/dos/result.h"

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
  uint64_t size = 0;  // as the host has it; a DOS field of 32 bits clamps it
  std::string host_name;  // the entry's host name in its directory ("." and ".." as such),
                          // so a caller can open what it found without another look-up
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

// Holds the one-instance lock of a drive C while it lives.
class InstanceLock {
 public:
  explicit InstanceLock(HostFile file) : file_(std::move(file)) {}

 private:
  HostFile file_;
};

// Directories as read for one operation. Searches given the same Snapshot read each
// directory once, name its entries once and look at each entry's status once, however many
// masks follow (the panel's passes, a walk along the PATH). Make one for an operation and
// drop it after: it never sees what changes on disk later.
class Snapshot {
 public:
  Snapshot();
  ~Snapshot();
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;

  // Some directory it read could not be read whole: the listing stopped on a read error,
  // an entry's status could not be read, or a name could be given no DOS name. Searches
  // still give every entry that was read.
  bool ReadInPart() const;

 private:
  friend class Machine;
  struct Directory;
  std::map<std::string, std::unique_ptr<Directory>> dirs_;  // by DOS directory, "C:\FILES"
};

// The longest directory path DOS keeps below a drive ("\A\B", leading backslash included).
inline constexpr size_t kMaxDirLength = 64;

// Drive C when ZIPNAV_DRIVES is unset: ${XDG_DATA_HOME:-$HOME/.local/share}/zipnav/drive_c;
// nullopt when neither variable gives a place.
std::optional<fs::path> DefaultDriveC();

// What Exec asks while a watched child runs.
class ChildWatch {
 public:
  virtual ~ChildWatch() = default;
  // Each whole percentage the child reports, the last one also when it comes just before
  // the child ends.
  virtual void Progress(int percent) = 0;
  // Asked once the child has started, then about every 50 ms until it ends. False stops
  // it: its whole process group is ended (SIGTERM, then SIGKILL after 2 s).
  virtual bool KeepRunning() = 0;
  // Set by Exec when the watch stopped the child. It may have ended just before by itself:
  // what it did is to be given up all the same.
  bool stopped = false;
};

// The entry of a file that holds several DOS programs (the tools, told apart by argv[0]).
// Once given, Machine::Replace runs a program that is this same file by calling it in this
// process, with the environment, directory and argv an exec would have given it: one
// program start instead of two for every line the interpreter runs.
using ProgramsEntry = int (*)(int argc, char** argv);
void RunProgramsInProcess(ProgramsEntry entry);

// A program Start left running beside its caller, in a process group of its own.
class Child {
 public:
  ~Child();  // one still running is stopped: nothing it started outlives it
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // True once it has ended; waits up to timeout_ms for that (0 only looks).
  bool Ended(int timeout_ms = 0);
  // Ends its whole process group (SIGTERM, then SIGKILL after 2 s) unless it has ended.
  void Stop();
  // As Exec gives it (128 + the signal for one killed by a signal); -1 until it has ended.
  int exit_code() const;

 private:
  friend class Machine;
  explicit Child(int pid) : pid_(pid) {}

  int pid_;
  bool ended_ = false;
  int wait_status_ = 0;
};

class Machine {
 public:
  // Builds the machine from ZIPNAV_DRIVES, ZIPNAV_PATH, ZIPNAV_COMSPEC, ZIPNAV_DOSVER and,
  // in a child, the state its parent passed on; the start directory is the host working
  // directory seen through the longest mapped prefix (outside every drive, or too deep for
  // DOS: the root of C). Without ZIPNAV_DRIVES the default drive C directory is created
  // (seeding it is seed.h's job). On a bad configuration, the one line that names the fault,
  // for the caller to print before it ends with a non-zero code.
  static Result<Machine> FromEnvironment();
  explicit Machine(Config config);
  Machine(Machine&&) = default;
  Machine& operator=(Machine&&) = default;
  virtual ~Machine() = default;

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
  // disk; nullopt for a path DOS would refuse: no such drive, a component that is not 8.3
  // or holds a wildcard, ".." above the root, a directory part longer than kMaxDirLength.
  // Repeated backslashes count as one.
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

  // Directory search, DOS wildcard rules, in a stable order (".", ".." first in a non-root
  // directory, then by host name). filespec is "dir\mask" or a mask relative to the current
  // directory. Plain files always match; hidden ones and directories only when attr asks for
  // them. The visitor returns false to stop early. kOk when something was visited,
  // kNoMoreFiles when nothing matched, kPathNotFound when the directory is not there.
  using Visitor = std::function<bool(const DirEntry&)>;
  Status FindFiles(std::string_view filespec, uint8_t attr, const Visitor& visit) const;
  // The same over a snapshot: a directory it already holds is not read again.
  Status FindFiles(std::string_view filespec, uint8_t attr, const Visitor& visit,
                   Snapshot& snapshot) const;
  Status GetAttr(std::string_view path, uint8_t& attr) const;

  // As DOS: kAccessDenied when the name is taken (or, for Erase, read-only or a directory;
  // for RemoveDir, not empty or current), kPathNotFound when the parent is missing. A link
  // is removed itself, never what it points to.
  Status MakeDir(std::string_view path);
  Status RemoveDir(std::string_view path);
  Status Erase(std::string_view path);
  // A file or directory, within a drive (kNotSameDevice otherwise), never onto a name that
  // already answers (kAccessDenied).
  Status Rename(std::string_view from, std::string_view to);

  // Free bytes of a drive, as a DOS of today's disks reports them (the old 32-bit count
  // would clamp at 2 GiB); -1 for no such drive. 0 = current. Virtual so that a headless
  // test machine can hold the figure still while other programs write to the disk.
  virtual int64_t FreeSpace(char drive = 0) const;

  // Runs a DOS program path with a parameter text and waits for it. Status kOk when it was
  // started and ended (its exit code in *exit_code), kFileNotFound when there is no such
  // program, kInvalidFormat for an MZ executable. The child runs in the host directory of
  // the current DOS directory and inherits this machine's state.
  // A program path without extension is tried as .COM, then .EXE. The child gets argv[0] =
  // the host path as resolved (links kept), argv[1..] = params split at blanks, and in its
  // environment ZIPNAV_PARAMS (params as given), ZIPNAV_PROGRAM (the DOS path run) and the
  // machine state that FromEnvironment reads back. Standard streams are inherited; Ctrl+C
  // and Ctrl+\ reach only the child while it runs. A child killed by a signal gives 128 +
  // the signal number. The child ends when this process ends, however it ends (it gets
  // SIGTERM when its parent dies). With a watch, the child runs in a process group of its
  // own, reports its progress through the pipe whose descriptor ZIPNAV_PROGRESS_FD names,
  // and can be stopped: the watch is asked while it runs.
  Status Exec(std::string_view program, std::string_view params, int* exit_code = nullptr,
              ChildWatch* watch = nullptr);
  // Starts a program as Exec does but returns while it runs, child set when the status is
  // kOk. It runs in a process group of its own (so Stop ends whatever it started too) and the
  // keyboard's signals stay the caller's.
  Status Start(std::string_view program, std::string_view params,
               std::unique_ptr<Child>& child);
  // Runs a program as Exec does, in place of this process (its pid, process group, standard
  // streams and signals kept): it returns only when the program cannot be run, saying why.
  // A program that is this process's own file runs by RunProgramsInProcess's entry instead.
  Status Replace(std::string_view program, std::string_view params);

  // Takes the one-instance lock of drive C; the line to show when another instance holds it
  // or the lock cannot be made.
  Result<InstanceLock> LockDriveC() const;

 private:
  struct DosPath {
    char drive = 'C';
    std::vector<std::string> parts;  // upper-case components below the root
    std::string Text() const;        // "C:\A\B"
  };
  struct Launch;  // a program resolved for Exec and Start
  Status Prepare(std::string_view program, Launch& launch) const;
  std::optional<DosPath> Parse(std::string_view path) const;
  // is_dir, when given, tells whether the entry found is a directory (links followed).
  std::optional<fs::path> ResolveParsed(const DosPath& path, bool* is_dir = nullptr) const;
  std::optional<fs::path> HostDirOf(const DosPath& path) const;  // only when a directory
  // The snapshot's reading of a directory, read now when it holds none; null when the
  // directory is not there or cannot be read.
  Snapshot::Directory* DirectoryOf(const DosPath& dir, Snapshot& snapshot) const;

  Config config_;
};

// Matches a DOS name against a DOS mask ("*" and "?", "*" alone does not match an
// extension, "*.*" matches all), in upper case.
bool MatchesMask(std::string_view name, std::string_view mask);

// Packs a host time as a DOS date-time in local time, clamped to 1980..2107: the date in
// the high word, the time (2-second steps) in the low word.
uint32_t PackDosTime(std::time_t t);

}  // namespace zipnav::dos
