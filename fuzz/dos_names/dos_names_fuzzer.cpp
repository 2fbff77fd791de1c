// DOS paths and the alias scheme. The input, split at NUL bytes, is a directory's host
// names: each gets a valid, unique DOS name or none, whatever order they come in. The input
// whole is also a DOS path over a drive of awkward host names: canonical paths stay put,
// and what a path resolves to lies inside the drive and maps back to the same path.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/names.h"

namespace fs = std::filesystem;
using namespace zipnav::dos;

namespace {

const fs::path& DriveRoot() {
  static const fs::path root = [] {
    char pattern[] = "/tmp/zipnav-fuzz-dos-XXXXXX";
    fs::path dir = mkdtemp(pattern);
    for (const char* name :
         {"Long File Name.txt", "readme.txt", "README.TXT", "a.b.c", ".hidden", "CON",
          "nul.txt", "\xC3\x84\xC3\x96\xC3\x9C.TXT", "dir with space/inner file", "SUB/DEEP/F.TXT",
          "verylongname1.txt", "verylongname2.txt", "verylongname10.txt", "VERYLO~1.TXT",
          "x.toolong", "tab\tname", "star*name"}) {
      fs::create_directories((dir / name).parent_path());
      std::ofstream(dir / name) << "x";
    }
    fs::create_directory_symlink("/", dir / "outside");
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(DriveRoot(), ec);
    });
    return dir;
  }();
  return root;
}

void CheckAliases(std::vector<std::string> names) {
  const std::vector<NamedEntry> entries = NameDirectory(names);
  std::reverse(names.begin(), names.end());
  const std::vector<NamedEntry> again = NameDirectory(names);
  if (entries.size() != again.size()) std::abort();
  std::set<std::string> seen;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].host != again[i].host || entries[i].dos != again[i].dos) std::abort();
    const std::string& dos = entries[i].dos;
    if (dos.empty()) continue;
    if (!IsValidDosName(dos) || IsDeviceName(dos) || DosUpper(dos) != dos) std::abort();
    // Twins in the host list may share a DOS name only when their host names are equal.
    if (!seen.insert(dos).second && !(i > 0 && entries[i - 1].host == entries[i].host))
      std::abort();
  }
}

void CheckPath(const Machine& dos, std::string_view path) {
  const std::optional<std::string> full = dos.FullPath(path);
  if (full && dos.FullPath(*full) != full) std::abort();
  const std::optional<fs::path> host = dos.Resolve(path);
  if (!host) return;
  if (!full) std::abort();
  const fs::path relative = host->lexically_relative(DriveRoot());
  if (relative.empty() || *relative.begin() == "..") std::abort();
  for (const auto& part : relative)
    if (part == "..") std::abort();
  if (dos.DosPathOf(*host) != full && host->string().find("outside") == std::string::npos)
    std::abort();
  (void)dos.ResolveForCreate(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> names;
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\0', start), text.size());
    if (end > start) names.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  CheckAliases(names);

  static const Machine dos([] {
    Config config;
    config.drives['C'] = DriveRoot();
    config.current_dirs['C'] = "\\SUB";
    return config;
  }());
  CheckPath(dos, text);
  if (!text.empty()) (void)MatchesMask(names.empty() ? "" : names.front(), text);
  return 0;
}
