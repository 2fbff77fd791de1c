// ARC: lists (l, v), tests (t) and extracts (x or e, into the current directory: ARC
// archives hold no directories) ARC and PAK archives, on our own reader and decoders with
// lha's name rule and file creation. Exit code 0 when all went well, 1 otherwise.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "arclib/arc.h"
#include "oldarchive/paths.h"
#include "toolcli/machine_listing.h"
#include "toolcli/toolcli.h"

namespace zipnav::arc {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "Usage: ARC command [switches] archive[.ARC] [target\\] [name...]\n"
    "  x, e  extract the members (into the working folder or target)\n"
    "  l     list the members\n"
    "  v     list the members verbosely\n"
    "  t     test every member's CRC\n"
    "  names: the members to extract, as the listing shows them (wildcards allowed)\n"
    "  -o  overwrite existing files (they are kept otherwise)\n"
    "  -n  keep existing files and end with exit code 1\n"
    "  --json  list one JSON object a line\n";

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
  return outcome.write_failed || outcome.damaged || outcome.not_unpacked || outcome.clashes ? 1 : 0;
}

int Main(int argc, char** argv) {
  std::vector<std::string> args = tools::Arguments(argc, argv);
  if (tools::AsksForUsage(args)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  dos::Result<tools::ArchiverLine> line = tools::ParseArchiverLine(args, "xelvt", {"o", "n", "-json"});
  if (!line) {
    if (!line.message().empty()) std::printf("%s\n", line.message().c_str());
    std::fputs(kUsage, stdout);
    return 1;
  }
  const char command = line->command;
  const std::string& typed = line->operands[0];
  if (line->operands.size() > 1 && command != 'x' && command != 'e') {
    std::fputs(kUsage, stdout);
    return 1;
  }
  std::optional<dos::Machine> dos = tools::OpenMachine("arc");
  if (!dos) return 1;
  std::optional<fs::path> path = tools::FindArchive(*dos, typed, ".ARC");
  if (!path) {
    std::printf("Archive not found: %s\n", typed.c_str());
    return 1;
  }
  dos::Result<std::unique_ptr<ArcArchive>> opened = ArcArchive::Open(*path);
  if (!opened) {
    std::printf("%s: %s\n", typed.c_str(), opened.message().c_str());
    return 1;
  }
  ArcArchive& archive = **opened;
  if ((command == 'l' || command == 'v') && line->switches.count("-json"))
    return oldarchive::ListJson(archive, 4) ? 0 : 1;
  if (command == 'l' || command == 'v') return List(archive, command == 'v');
  if (command == 't') return ExitFor(oldarchive::Test(archive));

  tools::Destination destination =
      tools::SplitDestination(*dos, {line->operands.begin() + 1, line->operands.end()});
  const std::optional<fs::path> target = tools::TargetOf(*dos, destination);
  if (!target) return 1;
  dos::Result<std::unique_ptr<ArcArchive>> sizes = ArcArchive::Open(*path);
  std::optional<members::SafeTree> tree = sizes ? oldarchive::OpenTarget(*target, **sizes, destination.names) : std::nullopt;
  if (!tree) return 1;
  oldarchive::ExtractRequest request{false, std::move(destination.names),
                                     oldarchive::ExistingFrom(line->switches)};
  return ExitFor(oldarchive::Extract(archive, *tree, request));
}

}  // namespace
}  // namespace zipnav::arc

int main(int argc, char** argv) { return zipnav::arc::Main(argc, argv); }
