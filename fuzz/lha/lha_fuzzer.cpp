// A mutated archive through lha's list, test and both extractions: each ends with a clean
// status, no report carries a control byte but the line end, a test that passes is not
// contradicted by the extraction, and nothing is written outside the target directory.
#include <cstdlib>

#include "fuzz/tool_harness.h"

int lha_main(int argc, char** argv);

namespace {

using zipnav::fuzz::ToolDrive;
using zipnav::fuzz::ToolRun;

bool CleanStatus(const ToolRun& run) { return run.status == 0 || run.status == 1; }

bool Visible(const ToolRun& run) {
  for (unsigned char c : run.report)
    if ((c < 0x20 && c != '\n') || c == 0x7F) return false;
  return true;
}

// Everything below the drive root but the archive lies in OUT, and no link was made.
void CheckOnlyTargetWritten(const ToolDrive& drive) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(drive.root())) {
    auto relative = entry.path().lexically_relative(drive.root());
    if (relative == "F.LZH" || relative == "OUT") continue;
    if (*relative.begin() != "OUT" || entry.is_symlink()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ToolDrive drive;
  drive.Clear({});
  drive.Write("F.LZH", data, size);
  std::filesystem::create_directory(drive.root() / "OUT");

  ToolRun list = drive.Run(lha_main, {"lha", "l", "F.LZH"});
  if (!CleanStatus(list) || !Visible(list)) std::abort();
  ToolRun test = drive.Run(lha_main, {"lha", "t", "F.LZH"});
  if (!CleanStatus(test) || !Visible(test)) std::abort();
  ToolRun extract = drive.Run(lha_main, {"lha", "x", "F.LZH", "OUT\\"});
  if (!CleanStatus(extract) || !Visible(extract)) std::abort();
  CheckOnlyTargetWritten(drive);
  if (test.status == 0 && extract.Says("CRC error")) std::abort();
  std::filesystem::remove_all(drive.root() / "OUT");
  std::filesystem::create_directory(drive.root() / "OUT");
  ToolRun flat = drive.Run(lha_main, {"lha", "e", "F.LZH", "OUT\\"});
  if (!CleanStatus(flat) || !Visible(flat)) std::abort();
  CheckOnlyTargetWritten(drive);
  return 0;
}
