// ARC: lists (l, v), tests (t) and extracts (x or e, into the current directory: ARC
// archives hold no directories) ARC and PAK archives, on our own reader and decoders with
// lha's name rule and file creation. Exit code 0 when all went well, 1 otherwise.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "arclib/arc.h"
#include "oldarchive/paths.h"
#include "toolcli/toolcli.h"

namespace zipnav::arc {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "Usage: ARC command archive[.ARC]\n"
    "  x, e  extract every member into the current directory\n"
    "  l     list the members\n"
    "  v     list the members verbosely\n"
    "  t     test every member's CRC\n";

int List(ArcArchive& archive, bool verbose) {
  if (verbose) {
    std::printf("Name          Length    Stowage    SF   Size now  Date       Time    CRC\n");
    std::printf("============  ========  ========  ====  ========  =========  ======  ====\n");
  } else {
    std::printf("Name          Length     Date\n");
    std::printf("============  ========  =================\n");
  }
  uint64_t total_length = 0, total_packed = 0;
  int count = 0;
  while (const oldarchive::Member* member = archive.Next()) {
    const std::string name = oldarchive::ShownName(*member);
    const std::string when = oldarchive::TimeText(member->mtime);
    if (verbose) {
      const int saved = member->original_size
                            ? static_cast<int>(100 - 100 * member->packed_size / member->original_size)
                            : 0;
      std::printf("%-12s  %8" PRIu64 "  %-8s  %3d%%  %8" PRIu64 "  %s  %04X\n", name.c_str(),
                  member->original_size, member->method.c_str(), saved, member->packed_size,
                  when.c_str(), member->crc);
    } else {
      std::printf("%-12s  %8" PRIu64 "  %s\n", name.c_str(), member->original_size, when.c_str());
    }
    total_length += member->original_size;
    total_packed += member->packed_size;
    ++count;
  }
  std::printf("        ====  ========\n");
  std::printf("Total %6d  %8" PRIu64 "  (%" PRIu64 " packed)\n", count, total_length, total_packed);
  if (std::string damage = archive.Damage(); !damage.empty()) {
    std::printf(" error: %s\n", damage.c_str());
    return 1;
  }
  return 0;
}

int ExitFor(const oldarchive::Outcome& outcome) {
  return outcome.write_failed || outcome.damaged || outcome.not_unpacked ? 1 : 0;
}

int Main(int argc, char** argv) {
  std::vector<std::string> args = tools::Arguments(argc, argv);
  if (tools::AsksForUsage(args)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.size() != 2 || args[0].size() != 1 ||
      std::string("xXeElLvVtT").find(args[0][0]) == std::string::npos) {
    std::fputs(kUsage, stdout);
    return 1;
  }
  const char command = static_cast<char>(std::tolower(static_cast<unsigned char>(args[0][0])));
  std::optional<dos::Machine> dos = tools::OpenMachine("arc");
  if (!dos) return 1;
  std::optional<fs::path> path = tools::FindArchive(*dos, args[1], ".ARC");
  if (!path) {
    std::printf("Archive not found: %s\n", args[1].c_str());
    return 1;
  }
  dos::Result<std::unique_ptr<ArcArchive>> opened = ArcArchive::Open(*path);
  if (!opened) {
    std::printf("%s: %s\n", args[1].c_str(), opened.message().c_str());
    return 1;
  }
  ArcArchive& archive = **opened;
  if (command == 'l' || command == 'v') return List(archive, command == 'v');
  if (command == 't') return ExitFor(oldarchive::Test(archive));

  std::optional<fs::path> target = dos->Resolve(dos->CurrentDir());
  dos::Result<std::unique_ptr<ArcArchive>> sizes = ArcArchive::Open(*path);
  std::optional<members::SafeTree> tree =
      target && sizes ? oldarchive::OpenTarget(*target, **sizes) : std::nullopt;
  if (!tree) return 1;
  return ExitFor(oldarchive::Extract(archive, *tree, false));
}

}  // namespace
}  // namespace zipnav::arc

int main(int argc, char** argv) { return zipnav::arc::Main(argc, argv); }
