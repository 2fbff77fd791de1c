// A mutated archive through lha's list, test and both extractions: each ends with a clean
// status, no report carries a control byte but the line end, a test that passes is not
// contradicted by the extraction, and nothing is written outside the target directory.
#include <cstdlib>

#include "fuzz/tool_harness.h"

int lha_main(int argc, char** argv);

namespace {

using zipnav::fuzz::CheckOnlyTargetWritten;
using zipnav::fuzz::CleanStatus;
using zipnav::fuzz::ToolDrive;
using zipnav::fuzz::ToolRun;

bool Visible(const ToolRun& run) {
  for (unsigned char c : run.report)
    if ((c < 0x20 && c != '\n') || c == 0x7F) return false;
  return true;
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
  CheckOnlyTargetWritten(drive, "F.LZH");
  if (test.status == 0 && extract.Says("CRC error")) std::abort();
  std::filesystem::remove_all(drive.root() / "OUT");
  std::filesystem::create_directory(drive.root() / "OUT");
  ToolRun flat = drive.Run(lha_main, {"lha", "e", "F.LZH", "OUT\\"});
  if (!CleanStatus(flat) || !Visible(flat)) std::abort();
  CheckOnlyTargetWritten(drive, "F.LZH");
  return 0;
}
