// The tools run by hand from a host shell, as the README says they can be: host habits
// ("/" between directories, lower-case names, --help, PKUNZIP's -d) work, and what they
// print names DOS paths. Inside the DOS machine new names stay DOS names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/headless.h"
#include "tests/support/shell.h"
#include "tests/support/run_tool.h"

namespace zipnav::test {
namespace {

struct ShellCase {
  const char* what;
  std::string setup;  // host commands run in the drive's root first
  std::string tool;
  std::vector<std::string> args;
  std::vector<std::string> env;  // "NAME=value": the DOS machine's state, for its cases
  int exit_code;
  std::vector<std::string> prints;   // parts of the output
  std::vector<std::string> files;    // host paths below the root that must exist
  std::vector<std::string> absent;   // and that must not
  std::string check;                 // a host command that must succeed afterwards
};

// A zip made by Info-ZIP: A.TXT at the top, dir/b.txt below.
const std::string kPeerZip =
    "mkdir -p SRC/dir && echo a > SRC/A.TXT && echo b > SRC/dir/b.txt && "
    "(cd SRC && zip -q -r ../PEER.ZIP A.TXT dir) && rm -r SRC";

TEST(FromAShell, ToolsBehaveAsAShellUserExpects) {
  const std::vector<ShellCase> cases = {
      {"pkzip takes / between directories", "mkdir src && echo a > src/a.txt", "pkzip",
       {"-ex", "test.zip", "src/a.txt"}, {}, 0, {"Adding: src/a.txt"}, {"test.zip"}, {},
       "unzip -t test.zip"},
      {"pkzip keeps the case of a new archive typed in a shell", "echo a > A.TXT", "pkzip",
       {"test.zip", "A.TXT"}, {}, 0, {}, {"test.zip"}, {"TEST.ZIP"}, "unzip -t test.zip"},
      {"the extension pkzip adds follows the name's case", "echo a > A.TXT", "pkzip",
       {"test", "A.TXT"}, {}, 0, {}, {"test.zip"}, {"TEST.ZIP", "test.ZIP"}, "unzip -t test"},
      {"inside the DOS machine a new archive gets its DOS name", "echo a > A.TXT", "pkzip",
       {"test.zip", "A.TXT"}, {"ZIPNAV_DRIVE=C", "ZIPNAV_CURDIRS=C=\\"}, 0, {}, {"TEST.ZIP"},
       {"test.zip"}, "unzip -t TEST.ZIP"},
      {"an existing archive keeps its host name", "echo a > A.TXT && zip -q Old.Zip A.TXT",
       "pkzip", {"OLD.ZIP", "A.TXT"}, {}, 0, {"Updating: A.TXT"}, {"Old.Zip"}, {"OLD.ZIP"},
       "unzip -t Old.Zip"},
      {"pkunzip -d restores the stored directories", kPeerZip, "pkunzip", {"-d", "PEER.ZIP"}, {},
       0, {"Extracting: dir/b.txt"}, {"A.TXT", "dir/b.txt"}, {}, "test \"$(cat dir/b.txt)\" = b"},
      {"pkunzip takes / in a target", kPeerZip + " && mkdir -p out/sub", "pkunzip",
       {"PEER.ZIP", "out/sub/"}, {}, 0, {}, {"out/sub/A.TXT", "out/sub/dir/b.txt"}, {}, ""},
      {"pkzipfix names the DOS path of its result", kPeerZip, "pkzipfix", {"PEER.ZIP"}, {}, 0,
       {"recovered to C:\\PKFIXED.ZIP\r\n"}, {"PKFIXED.ZIP"}, {}, "unzip -t PKFIXED.ZIP"},
      {"pkzipfix says that it replaced an earlier PKFIXED.ZIP",
       kPeerZip + " && echo old > PKFIXED.ZIP", "pkzipfix", {"PEER.ZIP"}, {}, 0,
       {"recovered to C:\\PKFIXED.ZIP, replacing the earlier one"}, {"PKFIXED.ZIP"}, {},
       "unzip -t PKFIXED.ZIP"},
      {"pkzipfix that recovers nothing leaves an earlier PKFIXED.ZIP as it was",
       "head -c 500 /dev/zero > JUNK.ZIP && echo old > PKFIXED.ZIP", "pkzipfix", {"JUNK.ZIP"},
       {}, 1, {"nothing written, the earlier C:\\PKFIXED.ZIP left as it was"}, {"PKFIXED.ZIP"}, {},
       "grep -qx old PKFIXED.ZIP"},
      {"pkunzip finds a long host name as typed", kPeerZip + " && mv PEER.ZIP a_long_archive_name.zip",
       "pkunzip", {"-t", "a_long_archive_name.zip"}, {}, 0, {"A.TXT"}, {}, {}, ""},
      {"inside the DOS machine a long host name is no DOS name",
       kPeerZip + " && mv PEER.ZIP a_long_archive_name.zip", "pkunzip",
       {"-t", "a_long_archive_name.zip"}, {"ZIPNAV_DRIVE=C", "ZIPNAV_CURDIRS=C=\\"}, 1, {}, {}, {},
       ""},
      {"pkzipfix finds a long host name as typed", kPeerZip + " && mv PEER.ZIP a_long_archive_name.zip",
       "pkzipfix", {"a_long_archive_name.zip"}, {}, 0, {}, {"PKFIXED.ZIP"}, {}, "unzip -t PKFIXED.ZIP"},
      {"lha finds a long host name as typed",
       "cp '" + (fs::path(ZIPNAV_FIXTURES_DIR) / "lzh/lha213_lh5.lzh").string() +
           "' an_old_upload.lzh",
       "lha", {"t", "an_old_upload.lzh"}, {}, 0, {}, {}, {}, ""},
  };
  for (const ShellCase& c : cases) {
    TempDir drive;
    const ShellRun setup = RunShell(c.setup.empty() ? "true" : c.setup, drive.path());
    ASSERT_EQ(setup.status, 0) << c.what << ": " << setup.out;
    const ToolResult ran = RunTool(c.tool, c.args, drive.path(), "C=" + drive.path().string(), c.env);
    EXPECT_EQ(ran.exit_code, c.exit_code) << c.what << ": " << ran.output;
    for (const std::string& part : c.prints)
      EXPECT_NE(ran.output.find(part), std::string::npos) << c.what << ": " << ran.output;
    for (const std::string& file : c.files)
      EXPECT_TRUE(fs::exists(drive.path() / file)) << c.what << ": " << file;
    for (const std::string& file : c.absent)
      EXPECT_FALSE(fs::exists(drive.path() / file)) << c.what << ": " << file;
    if (!c.check.empty()) {
      const ShellRun check = RunShell(c.check, drive.path());
      EXPECT_EQ(check.status, 0) << c.what << ": " << check.out;
    }
  }
}

TEST(FromAShell, EveryToolTakesDashDashHelp) {
  for (const char* tool : {"pkzip", "pkunzip", "pkzipfix", "lha", "move", "deltree", "command"}) {
    TempDir drive;
    const ToolResult help = RunTool(tool, {"--help"}, drive.path(), "C=" + drive.path().string());
    EXPECT_EQ(help.exit_code, 0) << tool << ": " << help.output;
    EXPECT_EQ(help.output.rfind("Usage", 0), 0u) << tool << ": " << help.output;
  }
}

// DOS and host users ask alike, in any case; a request among other words still counts.
TEST(FromAShell, EveryToolAnswersEveryUsageRequest) {
  const std::vector<std::vector<std::string>> requests = {{"-h"}, {"-H"}, {"-?"}, {"/?"}, {"--HELP"},
                                                          {"x", "A.ZIP", "/?"}};
  for (const char* tool : {"pkzip", "pkunzip", "pkzipfix", "lha", "arj", "arc", "move", "deltree"}) {
    for (const std::vector<std::string>& args : requests) {
      TempDir drive;
      const ToolResult help = RunTool(tool, args, drive.path(), "C=" + drive.path().string());
      EXPECT_EQ(help.exit_code, 0) << tool << " " << args.back() << ": " << help.output;
      EXPECT_EQ(help.output.rfind("Usage", 0), 0u) << tool << " " << args.back() << ": " << help.output;
    }
  }
}

}  // namespace
}  // namespace zipnav::test
