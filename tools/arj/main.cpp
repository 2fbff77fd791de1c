// ARJ: lists (l, v), tests (t) and extracts (x with paths, e flat) ARJ archives, on our own
// reader and decoders with lha's name rule and file creation. Exit codes as ARJ's: 0 done,
// 1 a member was not extracted (garbled, unknown method, unsafe name), 2 not an archive we
// can read, 3 a CRC error or damage, 5 a write error, 6 the archive cannot be opened, 7 bad
// parameters.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "arjlib/arj.h"
#include "oldarchive/paths.h"
#include "toolcli/machine_listing.h"
#include "toolcli/toolcli.h"

namespace zipnav::arj {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "Usage: ARJ command [switches] archive[.ARJ] [target\\] [name...]\n"
    "  x  extract with the stored directories (into the working folder or target)\n"
    "  e  extract without directories\n"
    "  l  list the members\n"
    "  v  list the members verbosely\n"
    "  t  test every member's CRC\n"
    "  names: the members to extract, as the listing shows them (wildcards allowed)\n"
    "  -o  overwrite existing files (they are kept otherwise)\n"
    "  -n  keep existing files and end with exit code 1\n"
    "  -y  answer yes (it never asks)\n"
    "  --json  list one JSON object a line\n";

enum ExitCode { kOk = 0, kWarning = 1, kFatal = 2, kCrcError = 3, kDiskFull = 5, kCannotOpen = 6,
                kUserError = 7 };

int List(ArjArchive& archive) {
  std::printf(" Filename                   Original Compressed Ratio DateTime modified CRC-32   Method\n");
  std::printf(" ------------------------ ---------- ---------- ----- ----------------- -------- ------\n");
  uint64_t total_length = 0, total_packed = 0;
  int count = 0;
  while (const oldarchive::Member* member = archive.Next()) {
    double ratio = member->original_size ? 1.0 * member->packed_size / member->original_size : 0.0;
    std::printf(" %-24s %10" PRIu64 " %10" PRIu64 " %5.3f %s %08X %s\n",
                oldarchive::ShownName(*member).c_str(), member->original_size, member->packed_size,
                ratio, oldarchive::TimeText(member->mtime).c_str(), member->crc,
                member->method.c_str());
    total_length += member->original_size;
    total_packed += member->packed_size;
    ++count;
  }
  std::printf(" ------------------------ ---------- ---------- -----\n");
  double ratio = total_length ? 1.0 * total_packed / total_length : 0.0;
  std::printf(" %6d files             %10" PRIu64 " %10" PRIu64 " %5.3f\n", count, total_length,
              total_packed, ratio);
  if (std::string damage = archive.Damage(); !damage.empty()) {
    std::printf(" error: %s\n", damage.c_str());
    return kCrcError;
  }
  return kOk;
}

int ExitFor(const oldarchive::Outcome& outcome) {
  if (outcome.write_failed) return kDiskFull;
  if (outcome.damaged) return kCrcError;
  if (outcome.not_unpacked || outcome.clashes) return kWarning;
  return kOk;
}

int Main(int argc, char** argv) {
  std::vector<std::string> args = tools::Arguments(argc, argv);
  if (tools::AsksForUsage(args)) {
    std::fputs(kUsage, stdout);
    return kOk;
  }
  dos::Result<tools::ArchiverLine> line = tools::ParseArchiverLine(args, "xelvt", {"y", "o", "n", "-json"});
  if (!line) {
    if (!line.message().empty()) std::printf("%s\n", line.message().c_str());
    else std::fputs(kUsage, stdout);
    return kUserError;
  }
  const char command = line->command;
  const std::string& typed = line->operands[0];
  if (line->operands.size() > 1 && command != 'x' && command != 'e') {
    std::fputs(kUsage, stdout);
    return kUserError;
  }
  std::optional<dos::Machine> dos = tools::OpenMachine("arj");
  if (!dos) return kFatal;
  std::optional<fs::path> path = tools::FindArchive(*dos, typed, ".ARJ");
  if (!path) {
    std::printf("Can't find %s\n", typed.c_str());
    return kCannotOpen;
  }
  dos::Result<std::unique_ptr<ArjArchive>> opened = ArjArchive::Open(*path);
  if (!opened) {
    std::printf("%s: %s\n", typed.c_str(), opened.message().c_str());
    return opened.code() != 0 ? kCannotOpen : kFatal;
  }
  ArjArchive& archive = **opened;
  if ((command == 'l' || command == 'v') && line->switches.count("-json"))
    return oldarchive::ListJson(archive, 8) ? kOk : kCrcError;
  if (command == 'l' || command == 'v') return List(archive);
  if (command == 't') return ExitFor(oldarchive::Test(archive));

  tools::Destination destination =
      tools::SplitDestination(*dos, {line->operands.begin() + 1, line->operands.end()});
  const std::optional<fs::path> target = tools::TargetOf(*dos, destination);
  if (!target) return kUserError;
  dos::Result<std::unique_ptr<ArjArchive>> sizes = ArjArchive::Open(*path);
  std::optional<members::SafeTree> tree = sizes ? oldarchive::OpenTarget(*target, **sizes, destination.names) : std::nullopt;
  if (!tree) return kDiskFull;
  oldarchive::ExtractRequest request{command == 'x', std::move(destination.names),
                                     oldarchive::ExistingFrom(line->switches)};
  return ExitFor(oldarchive::Extract(archive, *tree, request));
}

}  // namespace
}  // namespace zipnav::arj

int main(int argc, char** argv) { return zipnav::arj::Main(argc, argv); }
