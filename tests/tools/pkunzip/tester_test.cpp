// The check of every member (pkunzip -t) within its memory budget: the budget's own count of
// decode buffers, whatever the sizes of the members.
#include <gtest/gtest.h>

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
  ASSERT_TRUE(archive.ok()) << archive.error();
  std::vector<std::string> problems(archive.members().size());
  tools::Progress progress;  // no program reads it here
  pkunzip::TestReport report = pkunzip::TestMembers(archive, problems, progress);
  ASSERT_EQ(report.results.size(), archive.members().size());
  for (size_t i = 0; i < report.results.size(); ++i) {
    const std::string& name = archive.members()[i].name;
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

}  // namespace
}  // namespace zipnav::test
