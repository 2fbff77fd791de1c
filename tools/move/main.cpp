// MOVE: moves a file or directory into a directory, or to a new name; across host file
// systems by copy and delete. Never asks; a link is moved itself, never followed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/host_file.h"
#include "tools/toolcli/stale_files.h"
#include "tools/toolcli/toolcli.h"

namespace zipnav::move {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "Usage: move [/Y] source target\n"
    "Moves a file or directory into the target directory, or gives it the target name.\n"
    "Wildcards in the source move every matching file into the target directory.\n"
    "An existing file of the target name is replaced only with /Y.\n";

bool IsLink(const fs::path& path) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(path, ec));
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// Copies a file's bytes, mode and times into a new file, synced to disk.
bool CopyFile(const fs::path& from, const fs::path& to, std::error_code& ec) {
  const dos::HostFile in(open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!in || fstat(in.get(), &st) != 0) {
    ec.assign(errno, std::generic_category());
    return false;
  }
  dos::HostFile out(
      open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777));
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  bool ok = out && dos::CopyAll(in.get(), out.get()) && futimens(out.get(), times) == 0 &&
            fsync(out.get()) == 0;
  if (!ok) ec.assign(errno ? errno : EIO, std::generic_category());
  if (out && !out.Close() && ok) {
    ok = false;
    ec.assign(errno, std::generic_category());
  }
  return ok;
}

// A copy of an entry as it is: links as links, directories with everything below them.
// Sockets, fifos and devices are refused, so the source is kept whole.
bool CopyTree(const fs::path& from, const fs::path& to, std::error_code& ec) {
  fs::file_status status = fs::symlink_status(from, ec);
  if (ec) return false;
  if (fs::is_symlink(status)) {
    fs::copy_symlink(from, to, ec);
    return !ec;
  }
  if (fs::is_regular_file(status)) return CopyFile(from, to, ec);
  if (!fs::is_directory(status)) {
    ec = std::make_error_code(std::errc::operation_not_supported);
    return false;
  }
  if (!fs::create_directory(to, ec)) return false;
  for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
    if (!CopyTree(entry.path(), to / entry.path().filename(), ec)) return false;
  }
  if (ec) return false;
  fs::permissions(to, fs::status(from).permissions(), ec);
  fs::last_write_time(to, fs::last_write_time(from), ec);
  return !ec;
}

// Rename where it can; across file systems a copy beside the target, put in place by a
// rename, then the source removed. The target is complete or untouched. The copy is hidden
// and named after its writer, so the next move to the same target removes what a killed
// one left.
bool MoveEntry(const fs::path& from, const fs::path& to, std::error_code& ec) {
  fs::rename(from, to, ec);
  if (ec != std::errc::cross_device_link) return !ec;
  const std::string prefix = "." + to.filename().string() + ".~mv";
  tools::RemoveStaleFiles(to.parent_path(), prefix);
  char pid[16];
  std::snprintf(pid, sizeof pid, "%08x", static_cast<unsigned>(getpid()));
  const fs::path staging = to.parent_path() / (prefix + pid);
  std::error_code ignored;
  ec.clear();
  if (Exists(staging)) {
    ec = std::make_error_code(std::errc::file_exists);
    return false;
  }
  if (!CopyTree(from, staging, ec)) {
    fs::remove_all(staging, ignored);
    return false;
  }
  fs::rename(staging, to, ec);
  if (ec) {
    fs::remove_all(staging, ignored);
    return false;
  }
  fs::remove_all(from, ec);
  return !ec;
}

struct Request {
  const dos::Machine& dos;
  bool overwrite = false;
};

// Moves one source (a DOS path) to dest (a host path), with the checks a move needs.
bool MoveOne(const Request& request, const std::string& source, const fs::path& dest,
             const std::string& shown_dest) {
  const dos::Machine& dos = request.dos;
  std::optional<std::string> full = dos.FullPath(source);
  std::optional<fs::path> host = dos.Resolve(source);
  if (!full || !host || dos.IsDevice(source)) {
    std::printf("File not found: %s\n", source.c_str());
    return false;
  }
  if (full->size() == 3 || tools::HoldsDriveRoot(dos, *host)) {
    std::printf("Cannot move a drive's root directory: %s\n", full->c_str());
    return false;
  }
  std::error_code ec;
  bool source_is_dir = !IsLink(*host) && fs::is_directory(*host, ec);
  if (source_is_dir) {
    fs::path rest = fs::weakly_canonical(dest, ec).lexically_relative(fs::weakly_canonical(*host, ec));
    if (!rest.empty() && *rest.begin() != "..") {
      std::printf("Cannot move %s into itself\n", full->c_str());
      return false;
    }
  }
  if (Exists(dest)) {
    if (fs::equivalent(*host, dest, ec)) {
      std::printf("%s and %s are the same file\n", full->c_str(), shown_dest.c_str());
      return false;
    }
    bool dest_is_dir = !IsLink(dest) && fs::is_directory(dest, ec);
    if (source_is_dir || dest_is_dir) {
      std::printf("Cannot replace %s: it already exists\n", shown_dest.c_str());
      return false;
    }
    if (!request.overwrite) {
      std::printf("%s already exists; /Y replaces it\n", shown_dest.c_str());
      return false;
    }
  }
  if (!MoveEntry(*host, dest, ec)) {
    std::printf("%s => %s [%s]\n", full->c_str(), shown_dest.c_str(), dos::HostErrorText(ec.value()).c_str());
    return false;
  }
  std::printf("%s => %s [ok]\n", full->c_str(), shown_dest.c_str());
  return true;
}

// The host directory a target names, when it is an existing directory and not a link.
std::optional<fs::path> TargetDirectory(const dos::Machine& dos, std::string target) {
  if (target.size() > 3 && target.ends_with('\\')) target.pop_back();
  std::optional<fs::path> host = dos.Resolve(target);
  std::error_code ec;
  if (!host || IsLink(*host) || !fs::is_directory(*host, ec)) return std::nullopt;
  return host;
}

int Run(const Request& request, const std::string& source, const std::string& target) {
  const dos::Machine& dos = request.dos;
  std::string shown_target = dos.FullPath(target).value_or(target);
  if (std::optional<fs::path> host = dos.Resolve(target); host && IsLink(*host)) {
    std::printf("The target is a link and is not followed: %s\n", shown_target.c_str());
    return 1;
  }
  std::optional<fs::path> dir = TargetDirectory(dos, target);
  if (tools::HasWildcard(source)) {
    if (!dir) {
      std::printf("Target directory not found: %s\n", target.c_str());
      return 1;
    }
    std::string source_dir = tools::DirPart(source);
    std::vector<std::string> names;
    dos.FindFiles(source, 0, [&](const dos::DirEntry& entry) {
      if (!(entry.attr & (dos::kDirectory | dos::kVolumeLabel))) names.push_back(entry.name);
      return true;
    });
    if (names.empty()) {
      std::printf("File not found: %s\n", source.c_str());
      return 1;
    }
    bool ok = true;
    for (const std::string& name : names) {
      fs::path from = dos.Resolve(source_dir + name).value_or(fs::path());
      ok &= MoveOne(request, source_dir + name, *dir / from.filename(),
                    shown_target + (shown_target.ends_with('\\') ? "" : "\\") + name);
    }
    return ok ? 0 : 1;
  }
  if (dir) {
    std::optional<fs::path> from = dos.Resolve(source);
    // The DOS name as the machine spells it, whichever separators and case were typed.
    const std::string name = tools::LastPart(dos.FullPath(source).value_or(source));
    if (!from) {
      std::printf("File not found: %s\n", source.c_str());
      return 1;
    }
    return MoveOne(request, source, *dir / from->filename(),
                   shown_target + (shown_target.ends_with('\\') ? "" : "\\") + name) ? 0 : 1;
  }
  if (target.ends_with('\\')) {
    std::printf("Target directory not found: %s\n", target.c_str());
    return 1;
  }
  std::optional<fs::path> dest = dos.ResolveForCreate(target);
  if (!dest) {
    std::printf("Target directory not found: %s\n", target.c_str());
    return 1;
  }
  return MoveOne(request, source, *dest, shown_target) ? 0 : 1;
}

int Main(int argc, char** argv) {
  std::vector<std::string> args = tools::Arguments(argc, argv);
  if (tools::AsksForUsage(args)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  bool overwrite = false;
  std::vector<std::string> operands;
  for (const std::string& arg : args) {
    if (tools::SameWord(arg, "/Y")) overwrite = true;
    else if (tools::SameWord(arg, "/-Y")) overwrite = false;
    else if (arg.starts_with('/')) {
      std::printf("Invalid switch - %s\n", arg.c_str());
      return 1;
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.size() != 2) {
    std::fputs(kUsage, stdout);
    return 1;
  }
  std::optional<dos::Machine> dos = tools::OpenMachine("move");
  if (!dos) return 1;
  return Run(Request{*dos, overwrite}, operands[0], operands[1]);
}

}  // namespace
}  // namespace zipnav::move

int main(int argc, char** argv) { return zipnav::move::Main(argc, argv); }
