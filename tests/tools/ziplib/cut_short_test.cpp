// A ZIP cut short by another process while a tool has it mapped: the tool ends with a clear
// error, not SIGBUS, and leaves nothing behind.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/run_tool.h"
#include "tests/support/zip_tools.h"
#include "ziplib/mapped_file.h"

namespace zipnav::test {
namespace {

TEST(MappedFile, PagesPastANewEndReadAsZerosAndTheFileIsNoLongerIntact) {
  TempDir dir;
  const fs::path cut = dir.Write("CUT.BIN", std::string(3 * 4096 + 100, 'x'));
  const fs::path kept = dir.Write("KEPT.BIN", "kept");
  const ziplib::MappedFile cut_file(cut), kept_file(kept);
  ASSERT_TRUE(cut_file.whole());
  ASSERT_TRUE(kept_file.whole());
  ASSERT_EQ(truncate(cut.c_str(), 4096), 0);
  EXPECT_EQ(cut_file.bytes()[0], 'x');
  EXPECT_TRUE(cut_file.intact());
  EXPECT_EQ(cut_file.bytes().back(), 0);
  EXPECT_EQ(cut_file.bytes()[2 * 4096], 0);
  EXPECT_FALSE(cut_file.intact());
  EXPECT_EQ(kept_file.bytes()[0], 'k');
  EXPECT_TRUE(kept_file.intact());
}

TEST(CutShort, EachReaderOfTheDirectoryEndsWithAnErrorAndWritesNothing) {
  struct Case {
    const char* tool;
    std::vector<std::string> args;
    uint64_t cut_to;  // 0: nothing left; else a part of the members
  } cases[] = {
      {"pkunzip", {"-v", "ARC.ZIP"}, 0},      {"pkunzip", {"-v", "ARC.ZIP"}, 4096},
      {"pkunzip", {"-t", "ARC.ZIP"}, 0},      {"pkunzip", {"-t", "ARC.ZIP"}, 4096},
      {"pkunzip", {"ARC.ZIP", "OUT\\"}, 4096}, {"pkzipfix", {"ARC.ZIP"}, 0},
      {"pkzipfix", {"ARC.ZIP"}, 4096},
  };
  for (const Case& c : cases) {
    const std::string what = c.tool + (" " + c.args[0]) + " cut to " + std::to_string(c.cut_to);
    Drive drive;
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i * 7919) + "\n";
    drive.Write("SRC/A.TXT", text);
    drive.Write("SRC/B.TXT", text + "b");
    drive.Write("OUT/.keep", "");
    ASSERT_EQ(drive.Host("zip -q -0 ../ARC.ZIP A.TXT B.TXT", "SRC").status, 0);
    std::string command = "LD_PRELOAD=" + Quote(ZIPNAV_CUT_ON_MAP_SHIM) +
                          " ZIPNAV_CUT_ON_MAP=ARC.ZIP ZIPNAV_CUT_TO=" + std::to_string(c.cut_to) +
                          " ZIPNAV_DRIVES=" + Quote("C=" + drive.root().string()) + " " + ZIPNAV_BIN_DIR +
                          "/" + c.tool;
    for (const std::string& arg : c.args) command += " " + Quote(arg);
    const Ran ran = drive.Host(command + " </dev/null");
    EXPECT_EQ(ran.status, 1) << what << "\n" << ran.out;
    EXPECT_TRUE(Contains(ran.out, "error: cannot read C:\\ARC.ZIP (" + std::string(ziplib::kCutShort) + ")"))
        << what << "\n" << ran.out;
    EXPECT_EQ(fs::file_size(drive / "ARC.ZIP"), c.cut_to) << what << ": the cut was not made";
    EXPECT_FALSE(fs::exists(drive / "DOS" / "PKFIXED.ZIP")) << what;
    EXPECT_FALSE(fs::exists(drive / "PKFIXED.ZIP")) << what;
    EXPECT_EQ(TreeOf(drive / "OUT"), std::vector<std::string>{".keep"}) << what << ": something was extracted";
  }
}

}  // namespace
}  // namespace zipnav::test
