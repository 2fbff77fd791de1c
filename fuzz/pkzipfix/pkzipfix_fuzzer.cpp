// A mutated archive through pkzipfix: it ends with a clean status, says "error" exactly
// when something was lost, leaves no work file behind, and what it writes is an archive
// that is sound in structure and of which no member tests damaged.
#include <cstdlib>

#include "fuzz/tool_harness.h"
#include "pkunzip/tester.h"
#include "ziplib/archive.h"
#include "ziplib/structure.h"

int pkzipfix_main(int argc, char** argv);

namespace {

using zipnav::fuzz::CleanStatus;
using zipnav::fuzz::ToolDrive;
using zipnav::fuzz::ToolRun;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ToolDrive drive;
  drive.Clear({});
  drive.Write("F.ZIP", data, size);
  std::filesystem::create_directory(drive.root() / "DOS");
  setenv("ZIPNAV_PROGRAM", "C:\\DOS\\PKZIPFIX.EXE", 1);

  ToolRun fix = drive.Run(pkzipfix_main, {"pkzipfix", "F.ZIP"});
  if (!CleanStatus(fix) || (fix.status != 0) != fix.Says("error")) std::abort();

  const auto fixed = drive.root() / "DOS" / "PKFIXED.ZIP";
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(drive.root() / "DOS")) {
    if (entry.path() != fixed) std::abort();  // a work file left behind
    ++entries;
  }
  if (entries == 0) return 0;
  auto archive = zipnav::ziplib::Archive::Open(fixed);
  const zipnav::ziplib::Structure structure = zipnav::ziplib::CheckStructure(fixed);
  if (!archive.ok() || !structure.ok()) std::abort();
  zipnav::tools::Progress progress;  // no program reads it here
  const auto report =
      zipnav::pkunzip::TestMembers(fixed, structure, archive->zip(), progress);
  // Members copied unchecked (encrypted, methods the tester does not decode) stay so.
  for (const auto& check : report.results)
    if (check.outcome == zipnav::ziplib::Check::kDamaged) std::abort();
  return 0;
}
