// pkunzip -v reads a plain directory itself, line by line as it goes, and hands over to
// libzip where the directory holds what libzip reads another way: both readings must list
// the same, and a directory found unreadable part way says so after what it listed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/zip_tools.h"

namespace zipnav::test {
namespace {

struct Shape {
  const char* name;
  const char* script;  // Python, writes ARC.ZIP in the drive's root
};

// Each with more members than a page, so the own reading has written part of its report
// before it meets what it hands to libzip.
const Shape kShapes[] = {
    {"dates_methods_and_comment", R"(
import zipfile
with zipfile.ZipFile('ARC.ZIP', 'w') as z:
    for i in range(45):
        info = zipfile.ZipInfo('F%02d.TXT' % i, date_time=(1980 + i, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i % 30) * 2))
        info.compress_type = zipfile.ZIP_DEFLATED if i % 2 else zipfile.ZIP_STORED
        z.writestr(info, 'text %d ' % i * (i + 1))
    z.comment = b'\xb3 the BBS \xb3'
)"},
    // Fields out of their range (month 13, day 0, hour 31, minute 63) and a spring-forward
    // hour in many zones: both readings settle them the same way.
    {"dates_out_of_range", R"(
import zipfile, struct
with zipfile.ZipFile('ARC.ZIP', 'w') as z:
    for i in range(35):
        z.writestr(zipfile.ZipInfo('F%02d.TXT' % i, date_time=(2020, 3, 29, 2, 30, 0)), 'x')
data = bytearray(open('ARC.ZIP', 'rb').read())
at = data.find(b'PK\x01\x02')
for k, (time, date) in enumerate([(0xFFFF, (40 << 9) | (13 << 5) | 0), (31 << 11, (40 << 9) | (2 << 5) | 30)]):
    at = data.find(b'PK\x01\x02', at + 1) if k else at
    struct.pack_into('<HH', data, at + 12, time, date)
open('ARC.ZIP', 'wb').write(data)
)"},
    {"names_in_cp437_and_utf8", R"(
import zipfile
with zipfile.ZipFile('ARC.ZIP', 'w') as z:
    for i in range(40):
        z.writestr('NAME%02d.TXT' % i, 'x')
    z.writestr('caf\u00e9.txt', 'utf-8 flagged')
    z.writestr('CAFE.TXT', 'cp437, no flag')
data = open('ARC.ZIP', 'rb').read().replace(b'CAFE.TXT', b'CAF\x90.TXT')
open('ARC.ZIP', 'wb').write(data)
)"},
    // A Unicode path field on the 40th member: libzip names it by that field.
    {"unicode_path_after_a_page", R"(
import zipfile, struct, zlib
with zipfile.ZipFile('ARC.ZIP', 'w') as z:
    for i in range(45):
        info = zipfile.ZipInfo('F%02d.TXT' % i)
        if i == 39:
            name = 'unicod\u00e9.txt'.encode()
            info.extra = struct.pack('<HHB', 0x7075, 5 + len(name), 1) + struct.pack('<I', zlib.crc32(info.filename.encode())) + name
        z.writestr(info, 'x')
)"},
    // ZIP64 sizes on every entry (Info-ZIP's -fz): libzip reads each from its extra field.
    {"zip64_fields", R"(
import subprocess
open('A.TXT', 'w').write('a' * 100)
for i in range(35):
    open('F%02d.TXT' % i, 'w').write('f' * i)
subprocess.run('zip -q -fz ARC.ZIP A.TXT F*.TXT', shell=True, check=True)
)"},
};

class ListingShapes : public testing::TestWithParam<Shape> {};

TEST_P(ListingShapes, ListTheSameAsLibzipReadsThem) {
  // A zone with summer time (spelt out: no zone files needed), so that an hour the clocks
  // skip is read the same way by both.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  Drive d;
  ASSERT_EQ(d.Python(GetParam().script).status, 0);
  BothWays both = PkunzipBothWays(d, "-v", "ARC.ZIP");
  EXPECT_EQ(both.plain.status, 0) << both.plain.out;
  EXPECT_TRUE(Contains(both.plain.out, "Searching ZIP: C:\\ARC.ZIP")) << both.plain.out;
}

INSTANTIATE_TEST_SUITE_P(Pkunzip, ListingShapes, testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

// A central entry broken at a member: met within the first page, the report is only the
// error, as libzip gives it; met after a page was written, the error follows what was listed.
TEST(Listing, ADirectoryBrokenPartWaySaysSoAfterWhatItListed) {
  struct Case {
    int broken;
    bool lists_before;
  };
  for (const Case& c : {Case{5, false}, Case{50, true}}) {
    Drive d;
    ASSERT_EQ(d.Python(R"(
import zipfile
with zipfile.ZipFile('ARC.ZIP', 'w') as z:
    for i in range(60):
        z.writestr('F%02d.TXT' % i, 'x')
data = bytearray(open('ARC.ZIP', 'rb').read())
at = -1
for i in range()" + std::to_string(c.broken + 1) + R"():
    at = data.find(b'PK\x01\x02', at + 1)
data[at + 2] = 0x55
open('ARC.ZIP', 'wb').write(data)
)").status, 0);
    const Ran list = d.Run("pkunzip", {"-v", "ARC.ZIP"});
    EXPECT_EQ(list.status, 1) << c.broken;
    EXPECT_TRUE(Contains(list.out, "error: cannot read C:\\ARC.ZIP (")) << list.out;
    EXPECT_EQ(Contains(list.out, "Searching ZIP"), c.lists_before) << list.out;
    if (c.lists_before) {
      EXPECT_TRUE(Contains(list.out, "F49.TXT\r\n")) << list.out;
      EXPECT_FALSE(Contains(list.out, "F50.TXT")) << list.out;
    }
  }
}

}  // namespace
}  // namespace zipnav::test
