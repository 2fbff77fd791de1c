// zipnav-process --describe reads the description of every kind of upload it knows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/headless.h"
#include "tests/support/shell.h"

namespace zipnav {
namespace {

namespace fs = std::filesystem;
using test::RunShell;
using test::ShellQuote;

TEST(DescribeKinds, FileIdDizOrDescSdiComesOutOfZipLzhArjAndArc) {
  const fs::path uploads = fs::path(ZIPNAV_FIXTURES_DIR) / "bbs";
  const std::string diz = R"("description":"Upload ░▒▓ TÄst \n  Second line ■ \n")";
  const std::string sdi = R"("description":"Described by DESC.SDI\n")";
  const struct {
    std::string file;
    std::string expected;
  } cases[] = {
      {"UPLOAD.ZIP", diz}, {"UPLOAD.LZH", diz}, {"UPLOAD.ARJ", diz}, {"UPLOAD.ARC", diz},
      {"SDI.ZIP", sdi},    {"SDI.LZH", sdi},
  };
  for (const auto& c : cases) {
    test::TempDir area;
    // A copy under a name of mixed case with blanks, as uploads come.
    const fs::path upload = area.path() / ("New Upload " + c.file);
    fs::copy_file(uploads / c.file, upload);
    const test::ShellRun run = RunShell(std::string(ZIPNAV_BIN_DIR) + "/zipnav-process --describe --json " +
                                        ShellQuote(upload.string()));
    EXPECT_EQ(run.status, 0) << c.file << ": " << run.out;
    EXPECT_NE(run.out.find(c.expected), std::string::npos) << c.file << ": " << run.out;
  }
  // The plain report of an upload without either file.
  test::TempDir area;
  const fs::path bare = area.path() / "BARE.ARJ";
  const test::ShellRun made =
      RunShell("echo x > X.TXT && arj a -y BARE.ARJ X.TXT >/dev/null", area.path());
  ASSERT_EQ(made.status, 0) << made.out;
  const test::ShellRun run =
      RunShell(std::string(ZIPNAV_BIN_DIR) + "/zipnav-process --describe " + ShellQuote(bare.string()));
  EXPECT_EQ(run.out, bare.string() + ": no FILE_ID.DIZ\n");
}

}  // namespace
}  // namespace zipnav
