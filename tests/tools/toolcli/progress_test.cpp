// How far pkzip and pkunzip have come: whole percentages through the pipe the program names,
// a bar on a terminal, nothing in a redirected report; and a stop that leaves nothing behind.
#include <algorithm>
#include <sstream>

#include "tests/support/zip_tools.h"

namespace zipnav::test {
namespace {

// The tool run in the drive root with its reports going to PROGRESS.TXT.
std::string Reporting(const Drive& c, const std::string& tool_and_args) {
  return "cd " + Quote(c.root().string()) + " && ZIPNAV_DRIVES=" + Quote("C=" + c.root().string()) +
         " ZIPNAV_PROGRESS_FD=3 " + ZIPNAV_BIN_DIR + "/" + tool_and_args +
         " 3> PROGRESS.TXT > REPORT.TXT";
}

std::vector<int> Figures(const fs::path& file) {
  std::vector<int> figures;
  std::istringstream in(ReadHostFile(file));
  for (int figure; in >> figure;) figures.push_back(figure);
  return figures;
}

void FillFiles(const Drive& c) {
  for (int i = 0; i < 6; ++i)
    c.Write("IN/F" + std::to_string(i) + ".TXT", std::string(200000 * (i + 1), static_cast<char>('a' + i)));
}

TEST(Progress, ReportsRiseToAHundredThroughThePipeTheProgramNames) {
  Drive c;
  FillFiles(c);
  for (const std::string& run : {std::string("pkzip -ex ARC.ZIP 'IN\\*.*'"), std::string("pkunzip -t ARC.ZIP"),
                                 std::string("pkunzip -o ARC.ZIP 'OUT\\'")}) {
    SCOPED_TRACE(run);
    if (run.find("OUT") != std::string::npos) fs::create_directories(c / "OUT");
    ASSERT_EQ(Shell(Reporting(c, run)).status, 0) << ReadHostFile(c / "REPORT.TXT");
    const std::vector<int> figures = Figures(c / "PROGRESS.TXT");
    ASSERT_GE(figures.size(), 2u);
    EXPECT_TRUE(std::is_sorted(figures.begin(), figures.end()));
    EXPECT_EQ(figures.back(), 100);
    // The report itself stays a plain text file.
    EXPECT_EQ(ReadHostFile(c / "REPORT.TXT").find('\r' + std::string("[")), std::string::npos);
  }
}

TEST(Progress, ABarShowsOnATerminalAndNothingWhenTheOutputIsRedirected) {
  if (Shell("command -v script >/dev/null").status != 0) GTEST_SKIP() << "script is not installed";
  Drive c;
  FillFiles(c);
  const std::string pkzip = "ZIPNAV_DRIVES=" + Quote("C=" + c.root().string()) + " " + ZIPNAV_BIN_DIR +
                            "/pkzip ARC.ZIP 'IN\\*.*'";
  // script gives the tool a terminal and keeps what it wrote there.
  ASSERT_EQ(c.Host("script -qec " + Quote(pkzip) + " TERMINAL.TXT > /dev/null").status, 0);
  const std::string on_terminal = ReadHostFile(c / "TERMINAL.TXT");
  EXPECT_NE(on_terminal.find("] 100%"), std::string::npos) << on_terminal;
  EXPECT_NE(on_terminal.find("\r[#"), std::string::npos);

  fs::remove(c / "ARC.ZIP");
  ASSERT_EQ(c.Host(pkzip + " > REDIRECTED.TXT").status, 0);
  const std::string redirected = ReadHostFile(c / "REDIRECTED.TXT");
  EXPECT_EQ(redirected.find('\r' + std::string("[")), std::string::npos) << redirected;
  EXPECT_EQ(redirected.find("[#"), std::string::npos);
}

TEST(Progress, PkzipStoppedWithSigtermLeavesTheOriginalAndNoWorkFile) {
  Drive c;
  c.Write("A.TXT", "a");
  ASSERT_EQ(c.Run("pkzip", {"ARC.ZIP", "A.TXT"}).status, 0);
  const std::string original = ReadHostFile(c / "ARC.ZIP");
  ASSERT_EQ(c.Host("mkdir BIG && for i in 1 2 3 4 5 6 7 8; do "
                   "head -c 8000000 /dev/urandom | base64 > BIG/R$i.TXT; done").status, 0);
  // SIGTERM once the work file is there; had pkzip finished first, the archive would have
  // changed and the test fail.
  const std::string command = "cd " + Quote(c.root().string()) + " && (ZIPNAV_DRIVES=" +
                              Quote("C=" + c.root().string()) + " " + ZIPNAV_BIN_DIR +
                              "/pkzip -ex ARC.ZIP 'BIG\\*.*' >/dev/null & pid=$!; "
                              "while kill -0 $pid 2>/dev/null && ! ls -a | grep -q '^\\.ARC\\.ZIP\\.pk'; do :; done; "
                              "kill -TERM $pid; wait $pid; echo $? > STATUS.TXT)";
  Shell(command);
  EXPECT_EQ(ReadHostFile(c / "STATUS.TXT"), "1\n");
  EXPECT_EQ(ReadHostFile(c / "ARC.ZIP"), original);
  EXPECT_EQ(c.Host("ls -a | grep -c '^\\.ARC'").out, "0\n");
}

}  // namespace
}  // namespace zipnav::test
