// Inconsistent archives, one decision each, beside Info-ZIP unzip (the reference reader):
// a structural fault that can change what is extracted is an error, padding and harmless
// disagreement between the headers are not.
#include "tests/support/zip_tools.h"

namespace zipnav::test {
namespace {

// Writes every case as NAME.ZIP: two stored members, A.TXT and B.TXT, with B's headers or
// the end record shaped as the case says.
constexpr const char* kMakeCases = R"(
import struct, zlib
def local(name, data, extra=b'', sizes=None):
    cs, us = sizes or (len(data), len(data))
    return struct.pack('<4sHHHHHIIIHH', b'PK\x03\x04', 20, 0, 0, 0, 0x21, zlib.crc32(data), cs, us, len(name), len(extra)) + name + extra + data
def central(name, data, offset, extra=b''):
    return struct.pack('<4sHHHHHHIIIHHHHHII', b'PK\x01\x02', 20, 20, 0, 0, 0, 0x21, zlib.crc32(data), len(data), len(data), len(name), len(extra), 0, 0, 0, 0, offset) + name + extra
def archive(b_local=b'', b_central=b'', b_sizes=None, fields=None, before_end=b''):
    body = local(b'A.TXT', b'alpha\n')
    cd = central(b'A.TXT', b'alpha\n', 0)
    cd += central(b'B.TXT', b'bravo\n', len(body), b_central)
    body += local(b'B.TXT', b'bravo\n', b_local, b_sizes)
    disk, count, size, offset = (fields or (lambda n, s, o: (0, n, s, o)))(2, len(cd), len(body))
    end = struct.pack('<4sHHHHIIH', b'PK\x05\x06', disk, disk, count, count, size, offset, 0)
    return body + cd + before_end(len(body), len(cd)) + end if callable(before_end) else body + cd + before_end + end
ut_local = struct.pack('<HHBIII', 0x5455, 13, 7, 1, 2, 3)
ut_central = struct.pack('<HHBI', 0x5455, 5, 7, 1)
overrun = struct.pack('<HH', 0x5455, 20) + b'\x07\x01\x00\x00\x00'
zip64 = struct.pack('<HHQQ', 1, 16, 6, 6)
cases = {
  'GOOD': archive(),
  'Z64COUNT': archive(fields=lambda n, s, o: (0, 0xFFFF, s, o)),
  'Z64SIZE': archive(fields=lambda n, s, o: (0, n, 0xFFFFFFFF, o)),
  'Z64OFFSET': archive(fields=lambda n, s, o: (0, n, s, 0xFFFFFFFF)),
  'Z64LOCAT': archive(before_end=lambda b, c: struct.pack('<4sIQI', b'PK\x06\x07', 0, b + c + 100, 1)),
  'MULTDISK': archive(fields=lambda n, s, o: (0xFFFF, n, s, o)),
  'LOVERRUN': archive(b_local=overrun),
  'COVERRUN': archive(b_central=overrun),
  'CJUNK': archive(b_central=b'\x01'),
  'LPAD1': archive(b_local=b'\x00'),
  'LPAD3': archive(b_local=b'\x00\x00\x00'),
  'LALIGN': archive(b_local=struct.pack('<HH', 0xD935, 6) + b'\x04\x00\x00\x00\x00\x00'),
  'CPAD2': archive(b_central=b'\x00\x00'),
  'EXTRADIF': archive(b_local=ut_local, b_central=ut_central),
  'LONLY': archive(b_local=ut_local),
  'L64': archive(b_local=zip64, b_sizes=(0xFFFFFFFF, 0xFFFFFFFF)),
  'L64REAL': archive(b_local=zip64),
}
for name, data in cases.items():
    open(name + '.ZIP', 'wb').write(data)
)";

TEST(LayoutAgreement, EachInconsistentArchiveHasOneDecision) {
  struct Case {
    const char* name;
    const char* shape;
    bool error;          // pkunzip -t fails
    bool unzip_agrees;   // unzip -t comes to the same verdict
  };
  const Case cases[] = {
      {"GOOD", "well formed", false, true},
      // The end record claims ZIP64 or several disks: where the directory and members lie
      // is not known.
      {"Z64COUNT", "count 0xFFFF, no ZIP64 record", true, true},
      {"Z64SIZE", "directory size 0xFFFFFFFF, no ZIP64 record", true, true},
      {"Z64OFFSET", "directory offset 0xFFFFFFFF, no ZIP64 record", true, true},
      {"Z64LOCAT", "ZIP64 locator pointing past the file", true, true},
      {"MULTDISK", "disk numbers 0xFFFF", true, true},
      // A block running past its extra field: a ZIP64 size in it could not be read.
      {"LOVERRUN", "local extra block overruns", true, true},
      // libzip reads no directory whose extra blocks do not add up; unzip passes over them.
      // Kept an error: the block cut short may be the ZIP64 field with the true size.
      {"COVERRUN", "central extra block overruns", true, false},
      {"CJUNK", "central extra ends in a stray non-zero byte", true, false},
      // Padding and harmless differences between the headers.
      {"LPAD1", "local extra padded with one zero byte", false, true},
      {"LPAD3", "local extra padded with three zero bytes", false, true},
      {"LALIGN", "local extra holds an alignment block", false, true},
      {"CPAD2", "central extra padded with two zero bytes", false, true},
      {"EXTRADIF", "local and central extra fields of different sizes", false, true},
      {"LONLY", "extra field in the local header only", false, true},
      {"L64", "local sizes in a ZIP64 field, central in 32 bits", false, true},
      {"L64REAL", "local ZIP64 field beside real 32-bit sizes", false, true},
  };
  Drive c;
  ASSERT_EQ(c.Python(kMakeCases).status, 0);
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.name) + ": " + k.shape);
    const std::string file = std::string(k.name) + ".ZIP";
    Ran tested = c.Run("pkunzip", {"-t", file});
    EXPECT_EQ(tested.status != 0, k.error) << tested.out;
    EXPECT_EQ(Contains(tested.out, "error"), k.error) << tested.out;
    Ran reference = c.Host("unzip -tqq " + file);
    EXPECT_EQ((reference.status == 0) != k.error, k.unzip_agrees) << reference.out;
    if (!k.error) {
      EXPECT_EQ(c.Run("pkunzip", {"-v", file}).status, 0);
      c.Host("rm -rf OUT && mkdir OUT");
      EXPECT_EQ(c.Run("pkunzip", {file, "OUT\\"}).status, 0);
      EXPECT_EQ(ReadHostFile(c / "OUT/B.TXT"), "bravo\n");
    }
  }
}

}  // namespace
}  // namespace zipnav::test
