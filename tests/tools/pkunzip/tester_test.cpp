// The check of every member (pkunzip -t) within its memory budget: the budget's own count of
// decode buffers, whatever the sizes of the members.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "pkunzip/tester.h"
#include "tests/support/zip_tools.h"
#include "ziplib/structure.h"

namespace zipnav::test {
namespace {

using ziplib::Check;

// Members big enough that a few fill the budget, two bigger than any decoded in memory (one
// of them damaged), a damaged small one and many small ones.
TEST(Tester, ChecksMembersOfEverySizeWithinTheBudget) {
  Drive d;
  ASSERT_EQ(d.Python(R"(
import zipfile
with zipfile.ZipFile('BIG.ZIP', 'w') as z:
    for i in range(6):
        z.writestr('MID%d.BIN' % i, bytes([i]) * (24 << 20), zipfile.ZIP_DEFLATED)
    z.writestr('HUGE.BIN', b'h' * (40 << 20), zipfile.ZIP_DEFLATED)
    z.writestr('HUGEBAD.BIN', b'x' * (40 << 20), zipfile.ZIP_STORED)
    z.writestr('SMALLBAD.TXT', b'small text ' * 100, zipfile.ZIP_STORED)
    for i in range(500):
        z.writestr('S%03d.TXT' % i, ('small %d ' % i).encode() * 50, zipfile.ZIP_DEFLATED)
data = bytearray(open('BIG.ZIP', 'rb').read())
z = zipfile.ZipFile('BIG.ZIP')
for name in ('HUGEBAD.BIN', 'SMALLBAD.TXT'):
    i = z.getinfo(name)
    at = i.header_offset + 30 + len(i.filename) + 100
    data[at] ^= 1
open('BIG.ZIP', 'wb').write(data)
)").status, 0);
  auto archive = ziplib::Archive::Open(d / "BIG.ZIP");
  ASSERT_TRUE(archive.ok()) << archive.message();
  const ziplib::Structure structure = ziplib::CheckStructure(d / "BIG.ZIP");
  ASSERT_TRUE(structure.ok());
  tools::Progress progress;  // no program reads it here
  pkunzip::TestReport report =
      pkunzip::TestMembers(d / "BIG.ZIP", structure, archive->zip(), progress);
  ASSERT_EQ(report.results.size(), archive->members().size());
  for (size_t i = 0; i < report.results.size(); ++i) {
    const std::string& name = archive->members()[i].name;
    const Check& check = report.results[i];
    SCOPED_TRACE(name);
    if (name == "HUGEBAD.BIN" || name == "SMALLBAD.TXT") {
      EXPECT_EQ(check.outcome, Check::kDamaged);
      EXPECT_EQ(check.text, "bad CRC");
    } else {
      EXPECT_TRUE(check.ok()) << check.text;
    }
  }
  EXPECT_GT(report.peak_bytes, uint64_t{24} << 20);
  EXPECT_LE(report.peak_bytes, pkunzip::kTestBudget);
}

// Each damaged member of a piece read at once is reported on its own line, whether it is in
// the middle of the piece, the last of one or the first of the next, or bigger than a piece.
TEST(Tester, EachMemberOfAPieceIsReportedOnItsOwnLine) {
  Drive d;
  ASSERT_EQ(d.Python(R"(
import zipfile
with zipfile.ZipFile('MIX.ZIP', 'w') as z:
    for i in range(40):
        z.writestr('S%02d.TXT' % i, ('small %d ' % i).encode() * 40, zipfile.ZIP_DEFLATED if i % 2 else zipfile.ZIP_STORED)
    for i in range(7):  # three of these fill a piece of the file
        z.writestr('M%d.BIN' % i, bytes([65 + i]) * (300 << 10), zipfile.ZIP_STORED)
    z.writestr('BIG.BIN', b'b' * (1536 << 10), zipfile.ZIP_STORED)
    for i in range(40, 60):
        z.writestr('S%02d.TXT' % i, ('small %d ' % i).encode() * 40, zipfile.ZIP_DEFLATED)
data = bytearray(open('MIX.ZIP', 'rb').read())
z = zipfile.ZipFile('MIX.ZIP')
for name in ('S20.TXT', 'S21.TXT', 'M2.BIN', 'M3.BIN', 'BIG.BIN', 'S59.TXT'):
    i = z.getinfo(name)
    data[i.header_offset + 30 + len(i.filename) + 7] ^= 0x20
open('MIX.ZIP', 'wb').write(data)
)").status, 0);
  BothWays both = PkunzipBothWays(d, "-t", "MIX.ZIP");
  const std::set<std::string> damaged = {"S20.TXT", "S21.TXT", "M2.BIN", "M3.BIN", "BIG.BIN", "S59.TXT"};
  size_t ok = 0, errors = 0;
  for (const std::string& line : Lines(both.plain.out)) {
    if (line.starts_with("  OK     ")) {
      EXPECT_FALSE(damaged.count(line.substr(9))) << line;
      ++ok;
    } else if (line.starts_with("  error  ")) {
      EXPECT_TRUE(damaged.count(line.substr(9, line.find(' ', 9) - 9))) << line;
      // Stored bytes changed fail their CRC; deflated ones may not even decode.
      EXPECT_TRUE(Contains(line, "(bad CRC)") || Contains(line, "(data damaged)")) << line;
      ++errors;
    }
  }
  EXPECT_EQ(ok, 62u) << both.plain.out;
  EXPECT_EQ(errors, 6u) << both.plain.out;
  EXPECT_TRUE(Contains(both.plain.out, "error: 6 of 68 members damaged")) << both.plain.out;
  EXPECT_EQ(both.plain.status, 1);
}

// A local header that disagrees with its central entry makes that member damaged, whichever
// field it is, and only that member.
TEST(Tester, ALocalHeaderThatDisagreesIsReportedForItsMemberAlone) {
  struct Case {
    int at;           // offset in the local header
    const char* hex;  // the bytes put there
    const char* problem;
  };
  const Case cases[] = {
      {0, "504b0505", "local header missing"},
      {8, "00", "methods differ"},
      {14, "00000000", "CRCs differ"},
      {22, "01000000", "sizes differ"},
      {30, "58", "local header names another file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    Drive d;
    ASSERT_EQ(d.Python(R"(
import zipfile
with zipfile.ZipFile('LOC.ZIP', 'w') as z:
    for i in range(30):
        z.writestr('F%02d.TXT' % i, ('text %d ' % i).encode() * 30, zipfile.ZIP_DEFLATED)
data = bytearray(open('LOC.ZIP', 'rb').read())
at = zipfile.ZipFile('LOC.ZIP').getinfo('F15.TXT').header_offset + )" + std::to_string(c.at) + R"(
patch = bytes.fromhex(')" + c.hex + R"(')
data[at:at + len(patch)] = patch
open('LOC.ZIP', 'wb').write(data)
)").status, 0);
    BothWays both = PkunzipBothWays(d, "-t", "LOC.ZIP");
    for (const std::string& line : Lines(both.plain.out)) {
      if (line.starts_with("  error  ")) {
        EXPECT_EQ(line, std::string("  error  F15.TXT (") + c.problem + ")");
      } else if (line.starts_with("  ")) {
        EXPECT_TRUE(line.starts_with("  OK     F")) << line;
      }
    }
    EXPECT_TRUE(Contains(both.plain.out, "error: 1 of 30 members damaged")) << both.plain.out;
  }
}

// More members than the end record can count: the directory's place comes from the ZIP64 end
// record, and a damaged member among them is still the only one reported.
TEST(Tester, MoreMembersThanTheEndRecordCounts) {
  Drive d;
  ASSERT_EQ(d.Python(R"(
import zipfile
with zipfile.ZipFile('MANY.ZIP', 'w') as z:
    for i in range(65600):
        z.writestr('D%02d/F%05d.TXT' % (i // 1000, i), b'member %d' % i)
data = bytearray(open('MANY.ZIP', 'rb').read())
i = zipfile.ZipFile('MANY.ZIP').getinfo('D40/F40000.TXT')
data[i.header_offset + 30 + len(i.filename)] ^= 1
open('MANY.ZIP', 'wb').write(data)
)").status, 0);
  BothWays both = PkunzipBothWays(d, "-t", "MANY.ZIP");
  std::vector<std::string> errors;
  for (const std::string& line : Lines(both.plain.out))
    if (line.starts_with("  error")) errors.push_back(line);
  EXPECT_EQ(errors, std::vector<std::string>{"  error  D40/F40000.TXT (bad CRC)"});
  EXPECT_TRUE(Contains(both.plain.out, "error: 1 of 65600 members damaged")) << both.plain.out.substr(0, 200);
}

// Lines longer than a few dozen bytes fill the report's pieces before their runs of members
// end: every line still comes out once, in the archive's order, the damaged ones included.
TEST(Tester, ALongReportKeepsTheArchivesOrder) {
  Drive d;
  ASSERT_EQ(d.Python(R"(
import zipfile
with zipfile.ZipFile('LONG.ZIP', 'w') as z:
    for i in range(5000):
        z.writestr('D%d/%s%04d.TXT' % (i // 1000, 'N' * 50, i), b'x')
data = bytearray(open('LONG.ZIP', 'rb').read())
for i in zipfile.ZipFile('LONG.ZIP').infolist()[100::1700]:
    data[i.header_offset + 30 + len(i.filename)] ^= 1
open('LONG.ZIP', 'wb').write(data)
)").status, 0);
  BothWays both = PkunzipBothWays(d, "-t", "LONG.ZIP");
  std::vector<std::string> expected, lines;
  for (int i = 0; i < 5000; ++i) {
    char name[80];
    std::snprintf(name, sizeof name, "D%d/%s%04d.TXT", i / 1000, std::string(50, 'N').c_str(), i);
    expected.push_back((i % 1700 == 100 ? "  error  " : "  OK     ") + std::string(name) +
                       (i % 1700 == 100 ? " (bad CRC)" : ""));
  }
  for (const std::string& line : Lines(both.plain.out))
    if (line.starts_with("  ")) lines.push_back(line);
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(Contains(both.plain.out, "error: 3 of 5000 members damaged")) << both.plain.out.substr(0, 200);
}

}  // namespace
}  // namespace zipnav::test
