// DELTREE: deletes files and whole directory trees, wildcards allowed. Links are removed
// themselves, never followed; a drive's root is never deleted.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/toolcli/toolcli.h"

namespace zipnav::deltree {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "Usage: deltree /Y path...\n"
    "Deletes each file, or each directory with everything in it, without asking.\n"
    "Wildcards are allowed in the last part of a path. /Y is required: deltree never asks.\n";

// Deletes one entry a DOS path names; false and a message when it could not.
bool DeleteEntry(const dos::Machine& dos, const std::string& path) {
  if (dos.IsDevice(path)) {
    std::printf("Cannot delete a device: %s\n", path.c_str());
    return false;
  }
  std::optional<std::string> full = dos.FullPath(path);
  std::optional<fs::path> host = dos.Resolve(path);
  if (!full || !host) {
    std::printf("File not found: %s\n", path.c_str());
    return false;
  }
  if (full->size() == 3 || tools::HoldsDriveRoot(dos, *host)) {
    std::printf("Cannot delete a drive's root directory: %s\n", full->c_str());
    return false;
  }
  std::printf("Deleting %s...\n", full->c_str());
  std::error_code ec;
  fs::remove_all(*host, ec);  // a link is removed itself; remove_all never follows one
  if (ec) {
    std::printf("Cannot delete %s: %s\n", full->c_str(), ec.message().c_str());
    return false;
  }
  return true;
}

bool DeletePath(const dos::Machine& dos, const std::string& path) {
  if (!tools::HasWildcard(path)) return DeleteEntry(dos, path);
  std::string dir = tools::DirPart(path);
  std::vector<std::string> names;
  dos.FindFiles(path, dos::kHidden | dos::kSystem | dos::kDirectory, [&](const dos::DirEntry& e) {
    if (e.name != "." && e.name != ".." && !(e.attr & dos::kVolumeLabel)) names.push_back(e.name);
    return true;
  });
  bool ok = true;
  for (const std::string& name : names) ok &= DeleteEntry(dos, dir + name);
  return ok;
}

int Main(int argc, char** argv) {
  std::vector<std::string> args = tools::Arguments(argc, argv);
  if (tools::AsksForUsage(args)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  bool confirmed = false;
  std::vector<std::string> paths;
  for (const std::string& arg : args) {
    if (tools::SameWord(arg, "/Y")) {
      confirmed = true;
    } else if (arg.starts_with('/')) {
      std::printf("Invalid switch - %s\n", arg.c_str());
      return 1;
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.empty() || !confirmed) {
    std::fputs(kUsage, stdout);
    return 1;
  }
  std::optional<dos::Machine> dos = tools::OpenMachine("deltree");
  if (!dos) return 1;
  bool ok = true;
  for (const std::string& path : paths) ok &= DeletePath(*dos, path);
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace zipnav::deltree

int main(int argc, char** argv) { return zipnav::deltree::Main(argc, argv); }
