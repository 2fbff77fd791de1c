// Damaged archives: the test report says "error" exactly when something is damaged, and
// pkzipfix recovers every intact member with its name, date and the comment.
#include <gtest/gtest.h>

#include "tests/support/zip_tools.h"

namespace zipnav::test {
namespace {

// A.TXT, B.TXT, C.BIN (stored), D.TXT and a comment; `damage` is Python that changes `data`
// (the archive's bytes) using `info` (member name -> (header offset, data offset, size)).
// Prints each member's name and DOS date and time as they were.
Ran MakeDamaged(const Drive& c, const std::string& make, const std::string& damage) {
  // Some 2000 lines per text member leave enough deflated data for a damage that hits the middle
  // of it; the last letter gives each one a different CRC.
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "text line " + std::to_string(i) + "\n";
  c.Write("SRC/A.TXT", text + "a");
  c.Write("SRC/B.TXT", text + "b");
  c.Write("SRC/C.BIN", "stored bytes");
  c.Write("SRC/D.TXT", text + "d");
  Ran made = c.Host(make, "SRC");
  // A failed zip run is returned as it is, so the caller's check of the status shows zip's own
  // output.
  if (made.status != 0) return made;
  // The data offset comes from the name and extra lengths in the local header, because the extra
  // field there may differ in length from the central one. The names and dates are printed before
  // the damage runs, while the directory can still be read. The damage is spliced in at top level,
  // so its lines must not be indented.
  return c.Python(R"(
import zipfile, struct
z = zipfile.ZipFile('ARC.ZIP')
data = bytearray(open('ARC.ZIP', 'rb').read())
info = {}
for i in z.infolist():
    n, e = struct.unpack('<HH', data[i.header_offset + 26:i.header_offset + 30])
    info[i.filename] = (i.header_offset, i.header_offset + 30 + n + e, i.compress_size)
    print(i.filename, i.date_time)
)" + damage + R"(
open('ARC.ZIP', 'wb').write(bytes(data))
)");
}

// C.BIN gets a run of its own because -0 stores everything that run adds. D.TXT goes in last, so
// cutting the file's tail hits no other member.
const char* kMake =
    "zip -q ../ARC.ZIP A.TXT B.TXT && zip -q -0 ../ARC.ZIP C.BIN && zip -q ../ARC.ZIP D.TXT && "
    "printf 'kept comment' | zip -qz ../ARC.ZIP";
// The "-" before the names sends the archive to standard output. No comment is added here.
const char* kStream = "cat A.TXT | zip -q - A.TXT B.TXT C.BIN D.TXT > ../ARC.ZIP";

struct Damage {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  const char* make;
  const char* python;
  // Must be in sorted order, since it is compared with sorted output, and must include C.BIN,
  // whose contents are checked in every case.
  std::vector<std::string> recovered;
  std::vector<std::string> lost;
  // When false, the comment is not checked at all; its absence is not required.
  bool comment_survives;
};

const Damage kDamages[] = {
    {"truncated", kMake,
     "h, d, s = info['D.TXT']\ndata = data[:d + s // 2]",
     {"A.TXT", "B.TXT", "C.BIN"}, {"D.TXT"}, false},
    {"flipped_data_byte", kMake,
     "h, d, s = info['B.TXT']\ndata[d + s // 2] ^= 0x55",
     {"A.TXT", "C.BIN", "D.TXT"}, {"B.TXT"}, true},
    {"broken_central_directory", kMake,
     "at = data.rfind(b'PK\\x01\\x02')\ndata[at:at + 4] = b'XXXX'\n"
     "first = data.find(b'PK\\x01\\x02')\ndata[first:first + 4] = b'XXXX'",
     {"A.TXT", "B.TXT", "C.BIN", "D.TXT"}, {}, true},
    {"bad_crc", kMake,
     "h, d, s = info['A.TXT']\ndata[h + 14] ^= 1\n"
     "cd = data.find(b'PK\\x01\\x02')\ndata[cd + 16] ^= 1",
     {"B.TXT", "C.BIN", "D.TXT"}, {"A.TXT"}, true},
    // A header cut short before its name: the directory names the member lost.
    {"header_lengths_garbled", kMake,
     "h, d, s = info['B.TXT']\ndata[h + 26:h + 30] = b'\\xde\\xad\\xbe\\xef'",
     {"A.TXT", "C.BIN", "D.TXT"}, {"B.TXT"}, true},
    {"streamed_without_directory", kStream,
     "data = data[:data.find(b'PK\\x01\\x02')]",
     {"A.TXT", "B.TXT", "C.BIN", "D.TXT"}, {}, false},
};

class Damaged : public testing::TestWithParam<Damage> {};

TEST_P(Damaged, TestSaysErrorAndFixRecoversEveryIntactMember) {
  const Damage& damage = GetParam();
  Drive c;
  // The repaired archive is expected in DOS, the directory of the program path given to pkzipfix
  // below.
  c.Host("mkdir DOS");
  Ran made = MakeDamaged(c, damage.make, damage.python);
  ASSERT_EQ(made.status, 0) << made.out;

  Ran test = c.Run("pkunzip", {"-t", "C:\\ARC.ZIP"});
  EXPECT_NE(test.status, 0);
  EXPECT_TRUE(Contains(test.out, "error")) << test.out;

  Ran fix = c.Run("pkzipfix", {"C:\\ARC.ZIP"}, "", "", "C:\\DOS\\PKZIPFIX.EXE");
  // One lost member makes the status 1 even though a repaired archive is written; a broken
  // directory with every member recovered still gives 0.
  EXPECT_EQ(fix.status, damage.lost.empty() ? 0 : 1) << fix.out;
  for (const auto& name : damage.recovered) EXPECT_TRUE(Contains(fix.out, "recovered  " + name)) << fix.out;
  // The padding lines the names up: "recovered" and two spaces, or "error" and six, both take 11
  // characters.
  for (const auto& name : damage.lost) EXPECT_TRUE(Contains(fix.out, "error      " + name)) << fix.out;

  fs::path fixed = c / "DOS/PKFIXED.ZIP";
  ASSERT_TRUE(fs::exists(fixed)) << fix.out;
  Ran check = c.Host("unzip -t DOS/PKFIXED.ZIP");
  EXPECT_EQ(check.status, 0) << check.out;
  std::string names = c.Host("unzip -Z1 DOS/PKFIXED.ZIP | sort").out;
  std::string expected;
  for (const auto& name : damage.recovered) expected += name + "\n";
  // Equality, not containment: a lost member must be left out of the repaired archive, not carried
  // over damaged.
  EXPECT_EQ(names, expected);
  std::string dates = c.Python(R"(
import zipfile
for i in zipfile.ZipFile('DOS/PKFIXED.ZIP').infolist():
    print(i.filename, i.date_time)
)").out;
  // Both scripts print the name and date in the same form, so finding the whole line proves that
  // the member kept its own date.
  for (const auto& line : Lines(dates)) EXPECT_TRUE(Contains(made.out, line + "\n")) << line;
  EXPECT_EQ(c.Host("unzip -p DOS/PKFIXED.ZIP C.BIN").out, "stored bytes");
  if (damage.comment_survives) {
    EXPECT_EQ(c.Host("unzip -zq DOS/PKFIXED.ZIP").out, "kept comment\n");
  }

  Ran retest = c.Run("pkunzip", {"-t", "C:\\DOS\\PKFIXED.ZIP"});
  EXPECT_EQ(retest.status, 0) << retest.out;
  EXPECT_FALSE(Contains(retest.out, "error")) << retest.out;
}

INSTANTIATE_TEST_SUITE_P(Samples, Damaged, testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// Both file names contain "error", so a report that printed them unchanged would fail here.
TEST(Report, NamesNeverBringTheWordErrorIntoACleanReport) {
  Drive c;
  c.Write("SRC/error.log", "a clean member with an unlucky name");
  c.Write("SRC/mirror/terrors.txt", "and another");
  ASSERT_EQ(c.Host("zip -qr ../ARC.ZIP .", "SRC").status, 0);
  Ran test = c.Run("pkunzip", {"-t", "ARC.ZIP"});
  EXPECT_EQ(test.status, 0);
  EXPECT_FALSE(Contains(test.out, "error")) << test.out;
  c.Host("mkdir DOS");
  Ran fix = c.Run("pkzipfix", {"ARC.ZIP"}, "", "", "C:\\DOS\\PKZIPFIX.EXE");
  EXPECT_EQ(fix.status, 0);
  EXPECT_FALSE(Contains(fix.out, "error")) << fix.out;
}

TEST(Pkzipfix, AMemberWithNeitherHeaderNameNorDirectoryIsNamedByWhereItStarts) {
  Drive c;
  c.Host("mkdir DOS");
  Ran made = MakeDamaged(c, kMake,
                         "h, d, s = info['B.TXT']\ndata[h + 26:h + 30] = b'\\xde\\xad\\xbe\\xef'\n"
                         "data = data[:data.find(b'PK\\x01\\x02')]\nprint('at', h)");
  ASSERT_EQ(made.status, 0) << made.out;
  const std::string at = made.out.substr(made.out.find("at ") + 3);
  Ran fix = c.Run("pkzipfix", {"C:\\ARC.ZIP"}, "", "", "C:\\DOS\\PKZIPFIX.EXE");
  EXPECT_EQ(fix.status, 1) << fix.out;
  EXPECT_TRUE(Contains(fix.out, "  error      MEMBER AT OFFSET " + at.substr(0, at.find('\n')) +
                                    " (header cut short)\r\n")) << fix.out;
  for (const std::string& line : Lines(fix.out))
    EXPECT_FALSE(line.starts_with("  error       ")) << "a member line without a name: " << fix.out;
}

TEST(Pkzipfix, KeepsTheAttributesTheDirectoryGives) {
  Drive c;
  c.Host("mkdir DOS");
  Ran made = MakeDamaged(c,
                         "mkdir -p SUB/EMPTYDIR && chmod 755 SUB SUB/EMPTYDIR && chmod 644 A.TXT B.TXT && "
                         "chmod 600 D.TXT && zip -q -r ../ARC.ZIP SUB A.TXT B.TXT D.TXT",
                         "h, d, s = info['B.TXT']\ndata[d + s // 2] ^= 0x55");
  ASSERT_EQ(made.status, 0) << made.out;
  Ran fix = c.Run("pkzipfix", {"C:\\ARC.ZIP"}, "", "", "C:\\DOS\\PKZIPFIX.EXE");
  EXPECT_EQ(fix.status, 1) << fix.out;
  // Each member's Unix mode and DOS attributes, as Info-ZIP wrote them and after the repair.
  const std::string attributes = R"(
import zipfile
for i in zipfile.ZipFile(ARCHIVE).infolist():
    if i.filename != 'B.TXT': print(i.filename, oct(i.external_attr >> 16), hex(i.external_attr & 0xFF), i.create_system)
)";
  auto listed = [&](const std::string& archive) {
    std::string script = attributes;
    script.replace(script.find("ARCHIVE"), 7, "'" + archive + "'");
    return c.Python(script).out;
  };
  const std::string before = listed("ARC.ZIP");
  EXPECT_TRUE(Contains(before, "SUB/EMPTYDIR/ 0o40755 0x10 3")) << before;
  EXPECT_EQ(listed("DOS/PKFIXED.ZIP"), before);
}

TEST(Pkzipfix, WritesIntoTheCurrentDirectoryFromAShell) {
  // Not beside the program: an installed one lives where users cannot or should not write.
  Drive c;
  // The link puts the program in DOS while the shell runs it from FILES, so the place of
  // PKFIXED.ZIP shows which directory was chosen.
  c.Host("mkdir DOS FILES && ln -s " + std::string(ZIPNAV_BIN_DIR) + "/pkzipfix DOS/PKZIPFIX.EXE");
  c.Write("SRC/A.TXT", "a");
  ASSERT_EQ(c.Host("zip -q ../FILES/ARC.ZIP A.TXT", "SRC").status, 0);
  Ran fix = c.Host("ZIPNAV_DRIVES=" + Quote("C=" + c.root().string()) +
                   " ../DOS/PKZIPFIX.EXE ARC.ZIP", "FILES");
  EXPECT_EQ(fix.status, 0) << fix.out;
  EXPECT_TRUE(fs::exists(c / "FILES/PKFIXED.ZIP"));
  EXPECT_FALSE(fs::exists(c / "DOS/PKFIXED.ZIP"));
}

TEST(Pkzipfix, KeepsAnEarlierRepairedArchiveWhenNothingCanBeSaved) {
  Drive c;
  c.Host("mkdir DOS");
  c.Write("DOS/PKFIXED.ZIP", "left from an earlier repair");
  c.Write("JUNK.ZIP", std::string(1000, 'j'));
  Ran fix = c.Run("pkzipfix", {"JUNK.ZIP"}, "", "", "C:\\DOS\\PKZIPFIX.EXE");
  EXPECT_NE(fix.status, 0);
  EXPECT_TRUE(Contains(fix.out, "error: no intact member found; nothing written, the earlier "
                                "C:\\DOS\\PKFIXED.ZIP left as it was")) << fix.out;
  EXPECT_EQ(ReadHostFile(c / "DOS/PKFIXED.ZIP"), "left from an earlier repair");
  EXPECT_TRUE(fs::exists(c / "JUNK.ZIP"));
}

// Members pkzipfix cannot decode, each made by a real writer, beside a whole plain member and
// a damaged one: every one is copied byte for byte and named, and only the damaged member
// counts as lost (none when nothing is damaged).
TEST(Pkzipfix, CopiesWhatItCannotCheckAsItIs) {
  struct Unchecked {
    const char* name;
    const char* add;  // run in SRC, adding the member to ../ARC.ZIP
    const char* why;
  };
  const Unchecked kinds[] = {
      // Info-ZIP writes its data descriptor after the encrypted data.
      {"ZIPCRYPT.TXT", "zip -q -P pw ../ARC.ZIP ZIPCRYPT.TXT", "encrypted"},
      {"AES.TXT", "7z a -tzip -mem=AES256 -ppw ../ARC.ZIP AES.TXT", "encrypted"},
      {"BZIP2.TXT", "zip -q -Z bzip2 ../ARC.ZIP BZIP2.TXT", "method BZip2"},
      {"LZMA.TXT", "7z a -tzip -mm=LZMA ../ARC.ZIP LZMA.TXT", "method LZMA"},
      {"PPMD.TXT", "7z a -tzip -mm=PPMd ../ARC.ZIP PPMD.TXT", "method PPMd"},
      {"M77.TXT", "zip -q -0 ../ARC.ZIP M77.TXT", "method Method77"},
  };
  for (bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "beside a damaged member" : "in a whole archive");
    Drive c;
    c.Host("mkdir DOS");
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + "\n";
    c.Write("SRC/PLAIN.TXT", text + "plain");
    c.Write("SRC/BROKEN.TXT", text + "broken");
    ASSERT_EQ(c.Host("zip -q ../ARC.ZIP PLAIN.TXT BROKEN.TXT", "SRC").status, 0);
    for (const Unchecked& kind : kinds) {
      c.Write(std::string("SRC/") + kind.name, text + kind.name);
      ASSERT_EQ(c.Host(std::string(kind.add) + " > /dev/null", "SRC").status, 0) << kind.name;
    }
    // Method 77, which no writer uses: a stored member relabelled in both its headers.
    ASSERT_EQ(c.Python(R"(
import struct, zipfile
data = bytearray(open('ARC.ZIP', 'rb').read())
i = zipfile.ZipFile('ARC.ZIP').getinfo('M77.TXT')
data[i.header_offset + 8:i.header_offset + 10] = struct.pack('<H', 77)
at = data.find(b'PK\x01\x02')
while data[at + 46:at + 46 + 7] != b'M77.TXT': at = data.find(b'PK\x01\x02', at + 4)
data[at + 10:at + 12] = struct.pack('<H', 77)
)" + std::string(damaged ? R"(
b = zipfile.ZipFile('ARC.ZIP').getinfo('BROKEN.TXT')
n, e = struct.unpack('<HH', data[b.header_offset + 26:b.header_offset + 30])
data[b.header_offset + 30 + n + e + b.compress_size // 2] ^= 0x55
)" : "") + R"(
open('ARC.ZIP', 'wb').write(bytes(data))
)").status, 0);

    Ran fix = c.Run("pkzipfix", {"C:\\ARC.ZIP"}, "", "", "C:\\DOS\\PKZIPFIX.EXE");
    EXPECT_EQ(fix.status, damaged ? 1 : 0) << fix.out;
    for (const Unchecked& kind : kinds)
      EXPECT_TRUE(Contains(fix.out, std::string("  copied     ") + kind.name + " (" + kind.why +
                                        ", not checked)")) << fix.out;
    EXPECT_TRUE(Contains(fix.out, "  recovered  PLAIN.TXT")) << fix.out;
    EXPECT_EQ(Contains(fix.out, "  error      BROKEN.TXT"), damaged) << fix.out;
    EXPECT_EQ(Contains(fix.out, "error: 1 member(s) lost"), damaged) << fix.out;
    EXPECT_TRUE(Contains(fix.out, damaged ? "7 member(s) recovered to C:\\DOS\\PKFIXED.ZIP, 6 of them"
                                          : "8 member(s) recovered to C:\\DOS\\PKFIXED.ZIP, 6 of them"))
        << fix.out;

    // Each member's header fields and stored bytes as they were, read by Python's zipfile.
    const std::string raw = R"(
import struct, sys, zipfile
def members(path):
    data = open(path, 'rb').read()
    out = {}
    for i in zipfile.ZipFile(path).infolist():
        n, e = struct.unpack('<HH', data[i.header_offset + 26:i.header_offset + 30])
        start = i.header_offset + 30 + n + e
        out[i.filename] = (i.compress_type, i.flag_bits, i.CRC, i.file_size, i.date_time,
                           data[start:start + i.compress_size])
    return out
before, after = members('ARC.ZIP'), members('DOS/PKFIXED.ZIP')
if ')" + std::string(damaged ? "BROKEN.TXT" : "") + R"(' in before: del before['BROKEN.TXT']
print('same' if before == after else sorted(set(before) ^ set(after)))
)";
    EXPECT_EQ(c.Python(raw).out, "same\n");
    // 7-Zip decodes all but method 77 with the password, so each copy still reads.
    Ran read = c.Host("7z t -ppw DOS/PKFIXED.ZIP '-x!M77.TXT'");
    EXPECT_EQ(read.status, 0) << read.out;
    EXPECT_TRUE(Contains(read.out, "Everything is Ok")) << read.out;
  }
}

// A member whose header the scan cannot trust (a method no writer uses, its length in a
// descriptor without a signature) is still counted: the directory says how many there were.
TEST(Pkzipfix, CountsAMemberItFoundNoHeaderForAsLost) {
  Drive c;
  c.Host("mkdir DOS");
  c.Write("SRC/A.TXT", "kept");
  c.Write("SRC/B.TXT", "unknown");
  ASSERT_EQ(c.Host("zip -q -0 ../ARC.ZIP A.TXT B.TXT", "SRC").status, 0);
  ASSERT_EQ(c.Python(R"(
import struct, zipfile
data = bytearray(open('ARC.ZIP', 'rb').read())
i = zipfile.ZipFile('ARC.ZIP').getinfo('B.TXT')
data[i.header_offset + 6:i.header_offset + 10] = struct.pack('<HH', 8, 77)  # descriptor, method 77
open('ARC.ZIP', 'wb').write(bytes(data))
)").status, 0);
  Ran fix = c.Run("pkzipfix", {"C:\\ARC.ZIP"}, "", "", "C:\\DOS\\PKZIPFIX.EXE");
  EXPECT_EQ(fix.status, 1) << fix.out;
  EXPECT_TRUE(Contains(fix.out, "error: the directory names 2 member(s), 1 found")) << fix.out;
  EXPECT_TRUE(Contains(fix.out, "error: 1 member(s) lost")) << fix.out;
  EXPECT_EQ(c.Host("unzip -Z1 DOS/PKFIXED.ZIP").out, "A.TXT\n");
}

// Two ways to fail: a file that exists but is no archive, and a file that does not exist.
TEST(Pkunzip, ReportsAnArchiveThatCannotBeOpenedAsAnError) {
  Drive c;
  c.Write("PKZIP.EXE", "MZ not an archive");
  Ran test = c.Run("pkunzip", {"-t", "PKZIP.EXE"});
  EXPECT_NE(test.status, 0);
  EXPECT_TRUE(Contains(test.out, "error")) << test.out;
  Ran missing = c.Run("pkunzip", {"-t", "NONE.ZIP"});
  EXPECT_NE(missing.status, 0);
  EXPECT_TRUE(Contains(missing.out, "error")) << missing.out;
}

// What libzip alone would not see: a local header that disagrees with the directory, and
// two entries sharing one member's data. pkzip refuses to carry such an archive forward.
TEST(Structure, DisagreeingHeadersAndSharedDataAreErrorsAndBlockUpdates) {
  Drive c;
  c.Write("SRC/A.TXT", "aaaa");
  c.Write("SRC/B.TXT", "bbbb");
  ASSERT_EQ(c.Host("zip -q -0 ../ARC.ZIP A.TXT B.TXT", "SRC").status, 0);
  // Searching from 4 bytes past the first central signature finds the second entry, whose local
  // header offset is the 4 bytes at 42. A.TXT was added first, so its header is at 0. Both members
  // are stored and 4 bytes long, so method and sizes still match; the name and the CRC do not.
  ASSERT_EQ(c.Python(R"(
import struct
data = bytearray(open('ARC.ZIP', 'rb').read())
second = data.find(b'PK\x01\x02', data.find(b'PK\x01\x02') + 4)
data[second + 42:second + 46] = struct.pack('<I', 0)   # B.TXT's entry points at A.TXT
open('SHARED.ZIP', 'wb').write(data)
)").status, 0);
  {
    const std::string archive = "SHARED.ZIP";
    Ran test = c.Run("pkunzip", {"-t", archive});
    EXPECT_NE(test.status, 0) << test.out;
    EXPECT_TRUE(Contains(test.out, "error  B.TXT")) << test.out;
    // The entry that rightly owns the data stays OK; only the one pointing at another's data is
    // blamed.
    EXPECT_TRUE(Contains(test.out, "OK     A.TXT")) << test.out;
    std::string before = ReadHostFile(c / archive);
    // The added file is a sound one, so the refusal can only come from the state of the archive.
    c.Write("NEW.TXT", "new");
    Ran update = c.Run("pkzip", {"-a", archive, "NEW.TXT"});
    EXPECT_NE(update.status, 0) << update.out;
    EXPECT_TRUE(Contains(update.out, "damaged")) << update.out;
    EXPECT_EQ(ReadHostFile(c / archive), before);
  }
}

}  // namespace
}  // namespace zipnav::test

namespace zipnav::test {
namespace {

// Headers readers refuse, around data that is whole: the repaired copy gets a header made
// anew and keeps the data as it was. A CP437 name flagged UTF-8 (an old packer's mistake)
// keeps its bytes without the flag; an extra field that does not hold whole blocks goes.
TEST(Pkzipfix, AHeaderReadersRefuseIsMadeAnewAroundTheData) {
  struct Case {
    const char* what;
    const char* python;  // changes `data`, the bytes of an archive holding CAFE.TXT, stored
    std::string kept_name;
  };
  const Case cases[] = {
      {"a CP437 name flagged UTF-8",
       "for sig, flags, name in ((b'PK\\x03\\x04', 7, 30), (b'PK\\x01\\x02', 9, 46)):\n"
       "    at = data.find(sig)\n"
       "    data[at + flags] |= 0x08  # bit 11 of the flags\n"
       "    data[at + name + 3] = 0x82  # CP437 e acute\n",
       "CAF\x82.TXT"},
      {"a name flagged UTF-8 holding a control byte",
       "for sig, flags, name in ((b'PK\\x03\\x04', 7, 30), (b'PK\\x01\\x02', 9, 46)):\n"
       "    at = data.find(sig)\n"
       "    data[at + flags] |= 0x08  # bit 11 of the flags\n"
       "    data[at + name + 3] = 0x03\n",
       "CAF\x03.TXT"},
      {"an extra field of a block cut short",
       "junk = b'\\x77\\x77\\x09\\x00\\x01'\n"
       "data[28:30] = len(junk).to_bytes(2, 'little')\n"
       "data[30 + 8:30 + 8] = junk\n"
       "end = data.rfind(b'PK\\x05\\x06')\n"
       "cd = int.from_bytes(data[end + 16:end + 20], 'little') + len(junk)\n"
       "data[end + 16:end + 20] = cd.to_bytes(4, 'little')\n",
       "CAFE.TXT"},
  };
  for (const Case& c : cases) {
    Drive drive;
    drive.Host("mkdir DOS");
    drive.Write("SRC/CAFE.TXT", "second");
    ASSERT_EQ(drive.Host("zip -q -0 -X ../ARC.ZIP CAFE.TXT", "SRC").status, 0);
    ASSERT_EQ(drive.Python("data = bytearray(open('ARC.ZIP', 'rb').read())\n" + std::string(c.python) +
                           "open('ARC.ZIP', 'wb').write(bytes(data))\n").status, 0) << c.what;
    drive.Run("pkzipfix", {"ARC.ZIP"}, "", "", "C:\\DOS\\PKZIPFIX.EXE");
    ASSERT_TRUE(fs::exists(drive / "DOS/PKFIXED.ZIP")) << c.what;
    Ran tested = drive.Run("pkunzip", {"-t", "C:\\DOS\\PKFIXED.ZIP"});
    EXPECT_EQ(tested.status, 0) << c.what << "\n" << tested.out;
    EXPECT_EQ(drive.Host("unzip -tq DOS/PKFIXED.ZIP").status, 0) << c.what;
    EXPECT_NE(ReadHostFile(drive / "DOS/PKFIXED.ZIP").find(c.kept_name + "second"), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace zipnav::test

namespace zipnav::test {
namespace {

// An AES member whose AES field is missing makes readers refuse the archive: the repair
// counts it lost and keeps the rest readable.
TEST(Pkzipfix, AnAesMemberWithoutItsFieldIsLostAndTheRestReadable) {
  Drive c;
  c.Host("mkdir DOS");
  ASSERT_EQ(c.Python(R"(
import zipfile
with zipfile.ZipFile('ARC.ZIP', 'w') as z:
    z.writestr('GOOD.TXT', b'good data')
    z.writestr('AES.TXT', b'not really encrypted')
data = bytearray(open('ARC.ZIP', 'rb').read())
for sig, method in ((b'PK\x03\x04', 8), (b'PK\x01\x02', 10)):
    at = data.find(sig, data.find(b'AES.TXT') - 60)
    data[at + method] = 99
open('ARC.ZIP', 'wb').write(bytes(data))
)").status, 0);
  Ran fix = c.Run("pkzipfix", {"ARC.ZIP"}, "", "", "C:\\DOS\\PKZIPFIX.EXE");
  EXPECT_TRUE(Contains(fix.out, "AES.TXT (AES member without its AES field)")) << fix.out;
  EXPECT_NE(fix.status, 0);
  Ran tested = c.Run("pkunzip", {"-t", "C:\\DOS\\PKFIXED.ZIP"});
  EXPECT_EQ(tested.status, 0) << tested.out;
  EXPECT_TRUE(Contains(tested.out, "GOOD.TXT")) << tested.out;
  EXPECT_EQ(c.Host("unzip -tq DOS/PKFIXED.ZIP").status, 0);
}

}  // namespace
}  // namespace zipnav::test

namespace zipnav::test {
namespace {

// Members kept unchecked that the repaired archive cannot stand with (fuzzers' finds):
// garbage that looks like an Imploded member, whose header makes readers refuse the archive,
// and a BZip2 member libzip decodes and finds damaged. Each is lost instead, and what is
// written opens and tests whole.
TEST(Pkzipfix, AnUncheckedMemberTheArchiveCannotStandWithIsLost) {
  const std::pair<const char*, const char*> cases[] = {
      {"unchecked_member_readers_refuse", "and readers refuse the archive with it"},
      {"bzip2_member_damaged", "I.BIN (data damaged)"},
  };
  for (const auto& [fixture, said] : cases) {
    Drive c;
    c.Host("mkdir DOS");
    fs::copy_file(fs::path(ZIPNAV_FIXTURES_DIR) / "hostile/pkzipfix" / fixture, c / "ARC.ZIP");
    Ran fix = c.Run("pkzipfix", {"ARC.ZIP"}, "", "", "C:\\DOS\\PKZIPFIX.EXE");
    EXPECT_NE(fix.status, 0) << fixture;
    EXPECT_TRUE(Contains(fix.out, said)) << fixture << "\n" << fix.out;
    if (fs::exists(c / "DOS/PKFIXED.ZIP")) {
      EXPECT_EQ(c.Run("pkunzip", {"-t", "C:\\DOS\\PKFIXED.ZIP"}).status, 0) << fixture;
    }
  }
}

}  // namespace
}  // namespace zipnav::test
