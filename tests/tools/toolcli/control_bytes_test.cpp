// Control bytes from archives (names, comments) in every tool's output: on a pipe or in a
// file of a shell they show as their CP437 glyphs, as the program's screens draw them, never
// as terminal controls; a report the program captures keeps the CP437 bytes it reads.
#include <gtest/gtest.h>

#include "tests/support/zip_tools.h"
#include "tools/members/member_name.h"

namespace zipnav::test {
namespace {

// True when text carries no terminal control: C0 bytes but line ends, DEL, C1 (raw or in
// UTF-8) and bytes that are not UTF-8.
bool Harmless(std::string text) {
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  return members::IsValidUtf8(text) && members::Visible(text) == text;
}

// A drive with one hostile archive of each format, named after its format.
void MakeHostileArchives(const Drive& c) {
  const Ran made = c.Python(R"(
import os, sys, zipfile
sys.path.insert(0, ')" + std::string(ZIPNAV_SOURCE_DIR) + R"(/tests/support')
from lzh import level1
title, clear, clip = '\x1b]0;TITLE\x07', '\x1b[2J', '\x1b]52;c;SGk=\x07'
with zipfile.ZipFile('EVIL.ZIP', 'w') as z:
    z.writestr(clear + 'Z' + title + '\x1b[31mred.txt', 'x')  # ASCII controls, stored as they are
    z.writestr('c1\u009b6n\u009d0;T\u009c.txt', 'y')       # C1 controls, UTF-8 flag
    z.writestr('FILE_ID.DIZ', clear + title + 'Art\r\n')
    z.comment = (title + clear + clip + '\x1bP1$qm\x1b\\').encode() + b'\x9b6n\xc2\x9b2J\x7f\r\nEND\r\n'
with open('EVIL.LZH', 'wb') as f:
    f.write(level1((clear + 'L' + title).encode() + '\u009b2J.txt'.encode(), b'l', os_id=b'U') + b'\0')
os.mkdir('SRC')
open('SRC/' + clear + 'A.TXT', 'w').write('a')
)");
  ASSERT_EQ(made.status, 0) << made.out;
  ASSERT_EQ(c.Host("arj a -y ../EVIL.ARJ * >/dev/null && arc a ../EVIL.ARC * >/dev/null", "SRC").status, 0);
}

TEST(ControlBytes, NoToolPassesThemFromAnArchiveToItsOutput) {
  struct Case {
    const char* tool;
    std::vector<std::string> args;
  } cases[] = {
      {"pkunzip", {"-v", "EVIL.ZIP"}},   {"pkunzip", {"-t", "EVIL.ZIP"}},
      {"pkunzip", {"-o", "EVIL.ZIP", "OUT\\"}}, {"pkzipfix", {"EVIL.ZIP"}},
      {"pkzip", {"-d", "COPY.ZIP", "*.*"}}, {"lha", {"l", "EVIL.LZH"}},
      {"lha", {"t", "EVIL.LZH"}},        {"lha", {"x", "EVIL.LZH", "OUT\\"}},
      {"arj", {"l", "EVIL.ARJ"}},        {"arj", {"t", "EVIL.ARJ"}},
      {"arj", {"x", "EVIL.ARJ", "OUT\\"}}, {"arc", {"l", "EVIL.ARC"}},
      {"arc", {"v", "EVIL.ARC"}},        {"arc", {"t", "EVIL.ARC"}},
      {"zipnav-process", {"--test", "--describe", "."}},
  };
  for (const Case& c : cases) {
    Drive drive;
    MakeHostileArchives(drive);
    fs::create_directory(drive / "OUT");
    fs::copy_file(drive / "EVIL.ZIP", drive / "COPY.ZIP");
    const Ran ran = drive.Run(c.tool, c.args);
    SCOPED_TRACE(std::string(c.tool) + " " + c.args[0] + "\n" + ran.out);
    EXPECT_TRUE(Harmless(ran.out));
    EXPECT_TRUE(Contains(ran.out, "\u2190[2J")) << "ESC is shown as its glyph";
  }
}

TEST(ControlBytes, TheZipCommentAndTheC1NamesShowAsTheScreenShowsThem) {
  Drive c;
  MakeHostileArchives(c);
  const Ran listed = c.Run("pkunzip", {"-v", "EVIL.ZIP"});
  EXPECT_TRUE(Harmless(listed.out)) << listed.out;
  // ESC ] 0 ; TITLE BEL, then 0x9B (a CP437 cent sign), DEL as the house glyph.
  EXPECT_TRUE(Contains(listed.out, "\u2190]0;TITLE\u2022")) << listed.out;
  EXPECT_TRUE(Contains(listed.out, "\u00a26n\u252c\u00a22J\u2302")) << listed.out;
  EXPECT_TRUE(Contains(listed.out, "c1?6n?0;T?.txt")) << listed.out;
  // The tester's capitals never make another control of ESC[31m: it is text.
  const Ran tested = c.Run("pkunzip", {"-t", "EVIL.ZIP"});
  EXPECT_TRUE(Contains(tested.out, "\u2190[31MRED.TXT")) << tested.out;
}

TEST(ControlBytes, AReportForTheProgramKeepsTheCp437Bytes) {
  Drive c;
  MakeHostileArchives(c);
  // Started through the DOS machine (its current drive passed on), as the program starts it.
  const Ran captured = c.Host("ZIPNAV_DRIVES=" + Quote("C=" + c.root().string()) + " ZIPNAV_DRIVE=C " +
                              ZIPNAV_BIN_DIR + "/pkunzip -v EVIL.ZIP > R.TXT");
  ASSERT_EQ(captured.status, 0) << captured.out;
  std::ifstream in(c / "R.TXT", std::ios::binary);
  const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(Contains(report, "\x1b]0;TITLE\x07")) << report;
  EXPECT_TRUE(Contains(report, "\x9b" "6n")) << report;
}

}  // namespace
}  // namespace zipnav::test
