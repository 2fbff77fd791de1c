// A mutated archive through pkunzip's test, list, extraction (fresh and over its own
// result) and display: each ends with a clean status, a test report holds "error" or
// "warning" (a member it could not check) exactly when it fails, and nothing is written
// outside the target directory.
#include <cstdlib>

#include "fuzz/tool_harness.h"

int pkunzip_main(int argc, char** argv);

namespace {

using zipnav::fuzz::CheckOnlyTargetWritten;
using zipnav::fuzz::CleanStatus;
using zipnav::fuzz::ToolDrive;
using zipnav::fuzz::ToolRun;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ToolDrive drive;
  drive.Clear({});
  drive.Write("F.ZIP", data, size);
  std::filesystem::create_directory(drive.root() / "OUT");

  ToolRun test = drive.Run(pkunzip_main, {"pkunzip", "-t", "F.ZIP"});
  const bool says_failed = test.Says("error") || test.Says("warning");
  if (!CleanStatus(test) || (test.status != 0) != says_failed) std::abort();

  ToolRun list = drive.Run(pkunzip_main, {"pkunzip", "-v", "F.ZIP"});
  if (!CleanStatus(list)) std::abort();

  ToolRun extract = drive.Run(pkunzip_main, {"pkunzip", "F.ZIP", "OUT\\"});
  if (!CleanStatus(extract)) std::abort();
  CheckOnlyTargetWritten(drive, "F.ZIP");
  // Again over what the first left, replacing it.
  if (!CleanStatus(drive.Run(pkunzip_main, {"pkunzip", "-o", "F.ZIP", "OUT\\"}))) std::abort();
  CheckOnlyTargetWritten(drive, "F.ZIP");
  if (!CleanStatus(drive.Run(pkunzip_main, {"pkunzip", "-c", "F.ZIP"}))) std::abort();
  // An archive that tests clean extracts without a damaged member.
  if (test.status == 0 && extract.Says("error")) std::abort();
  return 0;
}
