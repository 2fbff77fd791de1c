// pkunzip on archives made by Info-ZIP zip and 7-Zip in their various forms: tested, listed,
// extracted and updated; and on hostile archives that try to write outside the target.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/zip_tools.h"

namespace zipnav::test {
namespace {

// Files every peer archive is made from.
void WriteSources(const Drive& c) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + "\n";
  c.Write("SRC/text.txt", text);
  c.Write("SRC/empty.dat", "");
  c.Write("SRC/sub/deep/note.txt", "deep note");
  c.Host("mkdir -p SRC/emptydir");
}

struct PeerArchive {
  const char* name;
  const char* command;  // run in SRC, writes ../PEER.ZIP
};

const PeerArchive kPeers[] = {
    {"deflated", "zip -qr ../PEER.ZIP ."},
    {"stored", "zip -qr0 ../PEER.ZIP ."},
    {"data_descriptors", "zip -qr -fd ../PEER.ZIP ."},
    {"streamed", "zip -qr - . > ../PEER.ZIP"},
    {"zip64", "zip -qr -fz ../PEER.ZIP ."},
    {"commented", "zip -qr ../PEER.ZIP . && printf '\\263 BBS \\263\\r\\n' | zip -qz ../PEER.ZIP"},
    {"sevenzip", "7z a -tzip -mx=9 ../PEER.ZIP . > /dev/null"},
    {"sevenzip_stored", "7z a -tzip -mx=0 ../PEER.ZIP . > /dev/null"},
};

class PeerArchives : public testing::TestWithParam<PeerArchive> {};

TEST_P(PeerArchives, AreTestedListedExtractedAndUpdated) {
  Drive c;
  WriteSources(c);
  ASSERT_EQ(c.Host(GetParam().command, "SRC").status, 0);

  Ran test = c.Run("pkunzip", {"-t", "PEER.ZIP"});
  EXPECT_EQ(test.status, 0) << test.out;
  EXPECT_FALSE(Contains(test.out, "error")) << test.out;
  EXPECT_FALSE(Contains(test.out, "No errors")) << test.out;

  Ran list = c.Run("pkunzip", {"-c", "-v", "PEER.ZIP"});
  EXPECT_EQ(list.status, 0) << list.out;
  for (const char* name : {"text.txt", "empty.dat", "sub/deep/note.txt"})
    EXPECT_TRUE(Contains(list.out, name)) << list.out;
  std::string text_size = std::to_string(fs::file_size(c / "SRC/text.txt"));
  EXPECT_TRUE(Contains(list.out, " " + text_size + "  ")) << list.out;

  c.Host("mkdir OUT");
  Ran extract = c.Run("pkunzip", {"PEER.ZIP", "C:\\OUT\\"});
  EXPECT_EQ(extract.status, 0) << extract.out;
  EXPECT_EQ(c.Host("diff -r SRC OUT").out, "");

  c.Write("NEW.TXT", "added later");
  std::string before = Describe(c, "PEER.ZIP");
  Ran update = c.Run("pkzip", {"-a", "PEER.ZIP", "NEW.TXT"});
  EXPECT_EQ(update.status, 0) << update.out;
  EXPECT_EQ(c.Host("unzip -tq PEER.ZIP").status, 0);
  std::vector<std::string> old_lines = Lines(before), new_lines = Lines(Describe(c, "PEER.ZIP"));
  ASSERT_EQ(new_lines.size(), old_lines.size() + 1);
  for (size_t i = 0; i + 1 < old_lines.size(); ++i) EXPECT_EQ(new_lines[i], old_lines[i]);
  EXPECT_EQ(new_lines.back(), old_lines.back()) << "comment kept";
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerArchives, testing::ValuesIn(kPeers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Pkunzip, ListsNameSizesMethodRatioDateTimeCrcTotalsAndComment) {
  Drive c;
  c.Write("SRC/A.TXT", std::string(1000, 'a'));
  ASSERT_EQ(c.Host("touch -t 199312312359 A.TXT && zip -q ../L.ZIP A.TXT && "
                   "printf 'the comment' | zip -qz ../L.ZIP", "SRC").status, 0);
  Ran list = c.Run("pkunzip", {"-v", "L.ZIP"});
  ASSERT_EQ(list.status, 0);
  std::string crc = c.Python("import zipfile; print('%08x' % zipfile.ZipFile('L.ZIP').getinfo('A.TXT').CRC)").out;
  crc.pop_back();
  for (std::string part : {"1000", "Deflated", "12-31-93", "23:59", crc.c_str(), "A.TXT", "the comment"})
    EXPECT_TRUE(Contains(list.out, part)) << part << " in\n" << list.out;
}

TEST(Pkunzip, ExtractsMatchingMembersCaseInsensitivelyIntoATarget) {
  Drive c;
  ASSERT_EQ(c.Python(R"(
import zipfile
with zipfile.ZipFile('ARC.ZIP', 'w') as z:
    z.writestr('FILE_ID.DIZ', 'description')
    z.writestr('docs/Readme.1st', 'read me')
    z.writestr('prog.exe', 'MZ')
    z.writestr('info.nfo', 'nfo')
)").status, 0);
  c.Host("mkdir ZIPNAV.TMP");
  Ran ran = c.Run("pkunzip", {"-o", "C:\\ARC.ZIP", "*.diz", "*.nfo", "read*.*", "c:\\zipnav.tmp"});
  EXPECT_EQ(ran.status, 0) << ran.out;
  EXPECT_TRUE(fs::exists(c / "ZIPNAV.TMP/FILE_ID.DIZ"));
  EXPECT_TRUE(fs::exists(c / "ZIPNAV.TMP/info.nfo"));
  EXPECT_TRUE(fs::exists(c / "ZIPNAV.TMP/docs/Readme.1st"));
  EXPECT_FALSE(fs::exists(c / "ZIPNAV.TMP/prog.exe"));

  // The description fetch: an existing work file of another case is overwritten, not doubled.
  c.Write("file_id.diz", "stale");
  ran = c.Run("pkunzip", {"C:\\ARC.ZIP", "-o", "file_id.diz", "c:\\"}, "ZIPNAV.TMP");
  EXPECT_EQ(ran.status, 0) << ran.out;
  EXPECT_EQ(ReadHostFile(c / "file_id.diz"), "description");
  EXPECT_FALSE(fs::exists(c / "FILE_ID.DIZ") && !fs::equivalent(c / "FILE_ID.DIZ", c / "file_id.diz"));

  EXPECT_EQ(c.Run("pkunzip", {"-c", "ARC.ZIP", "*.NFO"}).out, "nfo");

  // Without -o an existing file is left alone.
  c.Write("file_id.diz", "mine");
  c.Run("pkunzip", {"ARC.ZIP", "file_id.diz", "c:\\"});
  EXPECT_EQ(ReadHostFile(c / "file_id.diz"), "mine");
}

// The description fetch names the archive's own FILE_ID.DIZ: one kept in a folder of the
// archive is not it, and must not overwrite the user's C:\DOCS\FILE_ID.DIZ.
TEST(Pkunzip, APlainNameFetchesOnlyTheTopMember) {
  Drive c;
  ASSERT_EQ(c.Python(R"(
import zipfile
with zipfile.ZipFile('ARC.ZIP', 'w') as z:
    z.writestr('DOCS/FILE_ID.DIZ', 'not the description')
)").status, 0);
  c.Write("DOCS/FILE_ID.DIZ", "the user's own");
  c.Run("pkunzip", {"C:\\ARC.ZIP", "-o", "file_id.diz", "c:\\"});
  EXPECT_FALSE(fs::exists(c / "FILE_ID.DIZ"));
  EXPECT_EQ(c.Host("cat DOCS/FILE_ID.DIZ").out, "the user's own");
}

// The description fetch takes only a file: a directory stored as FILE_ID.DIZ (with a file in
// it) is no description, nothing is made on drive C, and the exit code says that none was
// found, as for an archive without one.
TEST(Pkunzip, APlainNameTakesNoDirectoryAndNoneFoundHasItsOwnExitCode) {
  Drive c;
  ASSERT_EQ(c.Python(R"(
import zipfile
with zipfile.ZipFile('DIR.ZIP', 'w') as z:
    z.writestr('FILE_ID.DIZ/', '')
    z.writestr('FILE_ID.DIZ/X', 'inside')
with zipfile.ZipFile('NONE.ZIP', 'w') as z:
    z.writestr('README.TXT', 'read me')
with zipfile.ZipFile('DIZ.ZIP', 'w') as z:
    z.writestr('FILE_ID.DIZ', 'description')
)").status, 0);
  struct Case {
    const char* archive;
    int status;
  };
  for (const Case& k : {Case{"DIR.ZIP", 11}, Case{"NONE.ZIP", 11}, Case{"DIZ.ZIP", 0}}) {
    const Ran ran = c.Run("pkunzip", {k.archive, "-o", "-limit=8192", "file_id.diz", "c:\\"});
    EXPECT_EQ(ran.status, k.status) << k.archive << ": " << ran.out;
    EXPECT_EQ(fs::is_regular_file(c / "FILE_ID.DIZ"), k.status == 0) << k.archive;
    EXPECT_FALSE(fs::is_directory(c / "FILE_ID.DIZ")) << k.archive;
  }
  // A wildcard still takes the directory, into a folder of the program's.
  c.Host("mkdir ZIPNAV.TMP");
  EXPECT_EQ(c.Run("pkunzip", {"-o", "DIR.ZIP", "*.diz", "c:\\zipnav.tmp"}).status, 0);
  EXPECT_TRUE(fs::is_directory(c / "ZIPNAV.TMP/FILE_ID.DIZ"));
}

TEST(Pkunzip, AcceptsDownloadPaddingAfterTheArchive) {
  Drive c;
  c.Write("SRC/A.TXT", "a");
  ASSERT_EQ(c.Host("zip -q ../PAD.ZIP A.TXT && printf '\\032\\032\\032\\032' >> ../PAD.ZIP", "SRC").status, 0);
  Ran test = c.Run("pkunzip", {"-t", "PAD.ZIP"});
  EXPECT_EQ(test.status, 0) << test.out;
  EXPECT_FALSE(Contains(test.out, "error")) << test.out;
  EXPECT_TRUE(Contains(c.Run("pkunzip", {"-v", "PAD"}).out, "A.TXT"));
}

TEST(Pkunzip, NeverWritesOutsideTheTarget) {
  Drive c;
  c.Host("mkdir -p OUT/inside");
  ASSERT_EQ(c.Python(R"(
import zipfile, stat
with zipfile.ZipFile('EVIL.ZIP', 'w') as z:
    z.writestr('../escaped.txt', 'x')
    z.writestr('inside/../../escaped2.txt', 'x')
    z.writestr('/tmp/absolute-zipnav-test.txt', 'x')
    z.writestr('C:\\dos.txt', 'x')
    z.writestr('..\\backslash.txt', 'x')
    link = zipfile.ZipInfo('link')
    link.external_attr = (stat.S_IFLNK | 0o777) << 16
    z.writestr(link, '..')
    z.writestr('link/through-link.txt', 'x')
    z.writestr('good.txt', 'fine')
)").status, 0);
  // A link already in the target is not followed either.
  ASSERT_EQ(c.Host("ln -s .. OUT/inside/up").status, 0);
  ASSERT_EQ(c.Python(R"(
import zipfile
with zipfile.ZipFile('EVIL2.ZIP', 'w') as z:
    z.writestr('inside/up/planted.txt', 'x')
)").status, 0);

  std::string before = c.Host("find . | sort").out;
  Ran ran = c.Run("pkunzip", {"-o", "EVIL.ZIP", "C:\\OUT\\"});
  EXPECT_NE(ran.status, 0);
  EXPECT_TRUE(Contains(ran.out, "Refused")) << ran.out;
  Ran ran2 = c.Run("pkunzip", {"-o", "EVIL2.ZIP", "C:\\OUT\\"});
  EXPECT_NE(ran2.status, 0);

  EXPECT_EQ(ReadHostFile(c / "OUT/good.txt"), "fine");
  // Only what stays inside: the good file, and the link member's name as a plain directory.
  std::vector<std::string> expected = Lines(before);
  for (const char* added : {"./OUT/good.txt", "./OUT/link", "./OUT/link/through-link.txt"})
    expected.push_back(added);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Lines(c.Host("find . | sort").out), expected);
  EXPECT_FALSE(fs::exists("/tmp/absolute-zipnav-test.txt"));
  EXPECT_FALSE(fs::is_symlink(c / "OUT/link"));
}

TEST(Pkunzip, RefusesWhenTheDeclaredSizesExceedTheFreeSpace) {
  Drive c;
  // A ZIP64 member that declares 2^60 bytes; nothing may be written.
  ASSERT_EQ(c.Python(R"(
import struct, zlib
name = b'huge.bin'
data = zlib.compressobj(9, zlib.DEFLATED, -15).compress(b'') + b'\x03\x00'
size = 1 << 60
extra = struct.pack('<HHQQ', 1, 16, size, len(data))
local = struct.pack('<4sHHHHHIIIHH', b'PK\x03\x04', 45, 0, 8, 0, 0x21, 0, 0xFFFFFFFF, 0xFFFFFFFF, len(name), len(extra)) + name + extra
cextra = struct.pack('<HHQQQ', 1, 24, size, len(data), 0)
central = struct.pack('<4sHHHHHHIIIHHHHHII', b'PK\x01\x02', 45, 45, 0, 8, 0, 0x21, 0, 0xFFFFFFFF, 0xFFFFFFFF, len(name), len(cextra), 0, 0, 0, 0, 0xFFFFFFFF) + name + cextra
body = local + data
end64 = struct.pack('<4sQHHIIQQQQ', b'PK\x06\x06', 44, 45, 45, 0, 0, 1, 1, len(central), len(body))
locator = struct.pack('<4sIQI', b'PK\x06\x07', 0, len(body) + len(central), 1)
end = struct.pack('<4sHHHHIIH', b'PK\x05\x06', 0, 0, 1, 1, len(central), len(body), 0)
open('HUGE.ZIP', 'wb').write(body + central + end64 + locator + end)
)").status, 0);
  c.Host("mkdir OUT");
  Ran ran = c.Run("pkunzip", {"HUGE.ZIP", "C:\\OUT\\"});
  EXPECT_NE(ran.status, 0) << ran.out;
  EXPECT_TRUE(Contains(ran.out, "disk space")) << ran.out;
  EXPECT_TRUE(fs::is_empty(c / "OUT"));
}

// On a terminal, names and comments with control sequences show as CP437 glyphs: no byte
// of them can clear the screen, set the title or ask the terminal for a report. Into a
// file the report keeps the archive's bytes, which the program reads and shows itself.
TEST(Pkunzip, ShowsControlBytesOnATerminalAsGlyphs) {
  Drive c;
  ASSERT_EQ(c.Python(R"(
import zipfile
with zipfile.ZipFile('EVIL.ZIP', 'w') as z:
    z.writestr('\x1b]0;PWNED\x07\x1b[2J\x1b[6nEVIL.TXT', 'x')
    z.comment = b'\x1b]0;TITLE\x07\x1b[2J\x1b[6n\x08\rCOMMENT\r\n'
)").status, 0);
  c.Host("mkdir OUT");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-v", "EVIL.ZIP"}, {"-t", "EVIL.ZIP"}, {"-o", "EVIL.ZIP", "OUT"}}) {
    const std::string program = "'" + std::string(ZIPNAV_BIN_DIR) + "/pkunzip'";
    std::string argv = program;
    for (const std::string& arg : args) argv += ", r'" + arg + "'";
    // The tool's output through a pseudo-terminal, as hex.
    const std::string shown = c.Python(R"(
import os, pty, sys
pid, fd = pty.fork()
if pid == 0:
    os.environ['ZIPNAV_DRIVES'] = 'C=' + os.getcwd()
    os.execv()" + program + ", [" + argv + R"(])
out = b''
while True:
    try:
        chunk = os.read(fd, 4096)
    except OSError:
        break
    if not chunk:
        break
    out += chunk
os.waitpid(pid, 0)
print(out.hex())
)").out;
    std::string bytes;
    for (size_t i = 0; i + 1 < shown.size(); i += 2) bytes += static_cast<char>(std::stoi(shown.substr(i, 2), nullptr, 16));
    SCOPED_TRACE(args[0]);
    EXPECT_TRUE(Contains(bytes, "EVIL.TXT")) << bytes;
    for (char control : {'\x1b', '\x07', '\x08'}) EXPECT_FALSE(Contains(bytes, std::string(1, control))) << bytes;
    EXPECT_TRUE(Contains(bytes, "\u2190]0;PWNED\u2022")) << bytes;
  }
  // A shell's pipe is no terminal, and gets the glyphs too.
  EXPECT_TRUE(Contains(c.Run("pkunzip", {"-v", "EVIL.ZIP"}).out, "\u2190]0;TITLE\u2022")) << "a pipe gets glyphs";
}

// -limit: a member over it is refused before anything is written, one whose data runs past
// its (false) declared size is stopped while written; no file over the limit is left.
TEST(Pkunzip, NeverExtractsAFileLargerThanTheLimit) {
  Drive c;
  ASSERT_EQ(c.Python(R"(
import zipfile, struct
with zipfile.ZipFile('BIG.ZIP', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('FILE_ID.DIZ', 'x' * 100000)
    z.writestr('SMALL.TXT', 'small')
# The same member declaring 100 bytes, in its local and central headers.
data = bytearray(open('BIG.ZIP', 'rb').read())
struct.pack_into('<I', data, 22, 100)
at = data.find(b'PK\x01\x02')
struct.pack_into('<I', data, at + 24, 100)
open('LIAR.ZIP', 'wb').write(data)
)").status, 0);
  c.Host("mkdir OUT");
  Ran big = c.Run("pkunzip", {"-limit=8192", "BIG.ZIP", "OUT\\"});
  EXPECT_EQ(big.status, 3) << big.out;
  EXPECT_TRUE(Contains(big.out, "Too large: FILE_ID.DIZ")) << big.out;
  EXPECT_FALSE(fs::exists(c / "OUT/FILE_ID.DIZ"));
  EXPECT_EQ(ReadHostFile(c / "OUT/SMALL.TXT"), "small");

  Ran liar = c.Run("pkunzip", {"-limit=8192", "LIAR.ZIP", "FILE_ID.DIZ", "OUT\\"});
  EXPECT_NE(liar.status, 0) << liar.out;
  EXPECT_FALSE(fs::exists(c / "OUT/FILE_ID.DIZ")) << liar.out;
  EXPECT_EQ(fs::directory_iterator(c / "OUT")->path().filename(), "SMALL.TXT");

  EXPECT_EQ(c.Run("pkunzip", {"-limit=8192", "BIG.ZIP", "SMALL.TXT", "OUT\\", "-o"}).status, 0);
  // The limit in KiB or MiB, as a short command line needs it; nothing else is a limit.
  const std::pair<const char*, int> limits[] = {{"-limit=8K", 3}, {"-limit=8k", 3}, {"-limit=98K", 0},
                                                {"-limit=1M", 0},  {"-limit=", 2},   {"-limit=K", 2},
                                                {"-limit=8KB", 2}, {"-limit=-1", 2}};
  for (const auto& [option, status] : limits) {
    fs::remove_all(c / "OUT");
    c.Host("mkdir OUT");
    Ran ran = c.Run("pkunzip", {option, "BIG.ZIP", "FILE_ID.DIZ", "OUT\\"});
    EXPECT_EQ(ran.status, status) << option << "\n" << ran.out;
    EXPECT_EQ(fs::exists(c / "OUT/FILE_ID.DIZ"), status == 0) << option;
  }
}

TEST(Pkunzip, ListColumnsHoldForTheLargestSizes) {
  Drive c;
  // Two ZIP64 members declaring 2^64-1 and 10^10 bytes: each line keeps the name where the
  // heading puts it.
  ASSERT_EQ(c.Python(R"(
import struct
body, central = b'', b''
for name, size in ((b'max.bin', (1 << 64) - 1), (b'ten.bin', 10**10)):
    extra = struct.pack('<HHQQ', 1, 16, size, size)
    local = struct.pack('<4sHHHHHIIIHH', b'PK\x03\x04', 45, 0, 0, 0, 0x21, 0, 0xFFFFFFFF, 0xFFFFFFFF, len(name), len(extra)) + name + extra
    cextra = struct.pack('<HHQQQ', 1, 24, size, size, len(body))
    central += struct.pack('<4sHHHHHHIIIHHHHHII', b'PK\x01\x02', 45, 45, 0, 0, 0, 0x21, 0, 0xFFFFFFFF, 0xFFFFFFFF, len(name), len(cextra), 0, 0, 0, 0, 0xFFFFFFFF) + name + cextra
    body += local
end64 = struct.pack('<4sQHHIIQQQQ', b'PK\x06\x06', 44, 45, 45, 0, 0, 2, 2, len(central), len(body))
locator = struct.pack('<4sIQI', b'PK\x06\x07', 0, len(body) + len(central), 1)
end = struct.pack('<4sHHHHIIH', b'PK\x05\x06', 0, 0, 2, 2, len(central), len(body), 0)
open('BIG.ZIP', 'wb').write(body + central + end64 + locator + end)
)").status, 0);
  Ran list = c.Run("pkunzip", {"-v", "BIG.ZIP"});
  std::vector<std::string> lines = Lines(list.out);
  size_t heading = 0;
  while (heading < lines.size() && !Contains(lines[heading], "Length")) ++heading;
  ASSERT_LT(heading + 4, lines.size()) << list.out;
  const size_t name_at = lines[heading].find("Name");
  EXPECT_EQ(lines[heading + 2].find("max.bin"), name_at) << list.out;
  EXPECT_EQ(lines[heading + 3].find("ten.bin"), name_at) << list.out;
  EXPECT_TRUE(Contains(lines[heading + 2], "16777215T")) << list.out;
  EXPECT_TRUE(Contains(lines[heading + 3], " 9765625K")) << list.out;
  EXPECT_EQ(lines[heading + 5].size(), lines[heading + 4].size() - 4 + 1) << list.out;  // "2" under "----"
}

// Shrunk, Reduced and Imploded members: tested, extracted, kept byte for byte through an
// update, and salvaged (as deflate) by pkzipfix when the directory is gone.
class OldMethods : public testing::TestWithParam<const char*> {};

TEST_P(OldMethods, AreTestedExtractedKeptAndSalvaged) {
  Drive c;
  fs::copy_file(fs::path(ZIPNAV_FIXTURES_DIR) / "oldzip" / GetParam(), c / "OLD.ZIP");
  Ran test = c.Run("pkunzip", {"-t", "OLD.ZIP"});
  EXPECT_EQ(test.status, 0) << test.out;
  EXPECT_FALSE(Contains(test.out, "error")) << test.out;
  EXPECT_EQ(Lines(test.out).size(), 6u) << test.out;

  c.Host("mkdir OUT");
  ASSERT_EQ(c.Run("pkunzip", {"OLD.ZIP", "C:\\OUT\\"}).status, 0);
  EXPECT_EQ(fs::file_size(c / "OUT/LARGE.TXT"), 40000u);
  EXPECT_EQ(fs::file_size(c / "OUT/DATA.BIN"), 12000u);

  std::string before = Describe(c, "OLD.ZIP");
  c.Write("NEW.TXT", "new");
  ASSERT_EQ(c.Run("pkzip", {"OLD.ZIP", "NEW.TXT"}).status, 0);
  std::vector<std::string> old_lines = Lines(before), new_lines = Lines(Describe(c, "OLD.ZIP"));
  ASSERT_EQ(new_lines.size(), old_lines.size() + 1);
  for (size_t i = 0; i + 1 < old_lines.size(); ++i) EXPECT_EQ(new_lines[i], old_lines[i]);

  ASSERT_EQ(c.Python(R"(
data = bytearray(open('OLD.ZIP', 'rb').read())
open('OLD.ZIP', 'wb').write(data[:data.find(b'PK\x01\x02')])
)").status, 0);
  c.Host("mkdir DOS");
  Ran fix = c.Run("pkzipfix", {"OLD.ZIP"}, "", "", "C:\\DOS\\PKZIPFIX.EXE");
  EXPECT_EQ(fix.status, 0) << fix.out;
  Ran check = c.Host("unzip -t DOS/PKFIXED.ZIP");
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(c.Host("unzip -p DOS/PKFIXED.ZIP DATA.BIN | cmp - OUT/DATA.BIN && echo same").out, "same\n");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, OldMethods,
                         testing::Values("shrunk.zip", "reduced1.zip", "reduced2.zip", "reduced3.zip",
                                         "reduced4.zip", "imploded_4k_2trees.zip",
                                         "imploded_4k_3trees.zip", "imploded_8k_2trees.zip",
                                         "imploded_8k_3trees.zip"),
                         [](const auto& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

// A member Imploded by a real DOS-era archiver.
TEST(Pkunzip, ReadsARealImplodedMember) {
  Drive c;
  fs::copy_file(fs::path(ZIPNAV_FIXTURES_DIR) / "zip/implode_small.zip", c / "OLD.ZIP");
  Ran test = c.Run("pkunzip", {"-t", "OLD.ZIP"});
  EXPECT_EQ(test.status, 0) << test.out;
  EXPECT_TRUE(Contains(test.out, "OK     I.BIN")) << test.out;
  EXPECT_TRUE(Contains(c.Run("pkunzip", {"-v", "OLD.ZIP"}).out, "Imploded"));
  EXPECT_EQ(c.Run("pkunzip", {"-c", "OLD.ZIP"}).out.size(), 2048u);
}

// A member the test cannot verify (encrypted, even with its data damaged, or in a method we
// do not decode) is never reported as OK: the report says "warning" and the exit code is not 0.
TEST(Pkunzip, MembersThatCannotBeCheckedAreAWarningNeverAllOk) {
  struct Case {
    const char* what;
    const char* make;  // writes ARC.ZIP in the drive's root
  };
  const Case cases[] = {
      {"encrypted", "printf 'secret text' > S.TXT && zip -q -P pass ARC.ZIP S.TXT"},
      {"encrypted and damaged",
       "printf 'secret text secret text' > S.TXT && zip -q -0 -P pass ARC.ZIP S.TXT && "
       "printf 'XXXX' | dd of=ARC.ZIP bs=1 seek=60 conv=notrunc 2>/dev/null"},
      {"zstd", "printf 'plain' > S.TXT && zip -q -0 ARC.ZIP S.TXT && python3 -c \""
               "import struct\n"
               "b = bytearray(open('ARC.ZIP', 'rb').read())\n"
               "for sig, at in ((b'PK\\\\x03\\\\x04', 8), (b'PK\\\\x01\\\\x02', 10)):\n"
               "    i = b.find(sig)\n"
               "    b[i + at:i + at + 2] = struct.pack('<H', 93)\n"
               "open('ARC.ZIP', 'wb').write(b)\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drive d;
    ASSERT_EQ(d.Host(c.make).status, 0);
    Ran test = d.Run("pkunzip", {"-t", "ARC.ZIP"});
    EXPECT_NE(test.status, 0) << test.out;
    EXPECT_TRUE(Contains(test.out, "SKIP   S.TXT")) << test.out;
    EXPECT_TRUE(Contains(test.out, "warning: 1 of 1 members could not be checked")) << test.out;
    EXPECT_FALSE(Contains(test.out, "all OK")) << test.out;
  }
}

// Files a killed extraction left in its target are removed by the next extraction there;
// those of one still going, and the user's own, stay.
TEST(Pkunzip, RemovesWhatAKilledExtractionLeftInItsTarget) {
  Drive c;
  c.Write("A.TXT", "a");
  ASSERT_EQ(c.Run("pkzip", {"ARC.ZIP", "A.TXT"}).status, 0);
  char live[16];
  std::snprintf(live, sizeof live, "%08x", static_cast<unsigned>(getpid()));
  const std::string dead = ".pkunzip.7ffffff0.00000001", running = std::string(".pkunzip.") + live + ".1";
  for (const std::string& name : {dead, running, std::string(".pkunzip.notes")})
    c.Write("OUT/" + name, "left");
  ASSERT_EQ(c.Run("pkunzip", {"-o", "ARC.ZIP", "OUT\\"}).status, 0);
  EXPECT_FALSE(fs::exists(c / ("OUT/" + dead)));
  EXPECT_TRUE(fs::exists(c / ("OUT/" + running)));
  EXPECT_TRUE(fs::exists(c / "OUT/.pkunzip.notes"));
  EXPECT_EQ(ReadHostFile(c / "OUT/A.TXT"), "a");
}

// 65,535 members fill the end record's 16-bit count exactly: no ZIP64 records are needed,
// and Info-ZIP reads such an archive as sound.
TEST(Pkunzip, TakesAFullSixteenBitCountWithoutZip64Records) {
  Drive c;
  ASSERT_EQ(c.Python(R"(
import zipfile
with zipfile.ZipFile('FULL.ZIP', 'w') as z:
    for i in range(65535):
        z.writestr('F%05d.TXT' % i, b'')
data = open('FULL.ZIP', 'rb').read()
assert b'PK\x06\x06' not in data and data[-22 + 10:-22 + 12] == b'\xff\xff'
)").status, 0);
  ASSERT_EQ(c.Host("unzip -tq FULL.ZIP").status, 0);
  const Ran tested = c.Run("pkunzip", {"-t", "FULL.ZIP"});
  EXPECT_EQ(tested.status, 0) << tested.out.substr(tested.out.size() - 200);
  EXPECT_TRUE(Contains(tested.out, "65535 members tested, all OK"));
  const Ran listed = c.Run("pkunzip", {"-v", "FULL.ZIP"});
  EXPECT_EQ(listed.status, 0) << listed.out.substr(listed.out.size() - 200);
  EXPECT_TRUE(Contains(listed.out, "F65534.TXT"));
}

}  // namespace
}  // namespace zipnav::test
