// Archives past the tools' column widths through every archive command: a member whose
// stored size the listing prints in K, a 5 GB member in an archive over 4 GB, and an archive
// of 70,000 members. Each archive the
// program wrote is checked by Info-ZIP afterwards.
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/commands.h"
#include "tests/support/shell.h"

namespace zipnav::test {
namespace {

// 100,000,000 bytes stored: the listing's 8-column size prints it as "97656K".
constexpr uint64_t kBigSize = 100'000'000;

// BIG.ZIP in files: FILE_ID.DIZ, README.TXT and ZERO.BIN, kBigSize zero bytes stored.
void MakeBigZip(const fs::path& files) {
  const ShellRun ran = RunShell(
      "python3 -c " + ShellQuote("import zipfile\n"
                                 "z = zipfile.ZipFile('BIG.ZIP', 'w', zipfile.ZIP_STORED)\n"
                                 "z.writestr('FILE_ID.DIZ', 'A big demo\\r\\n')\n"
                                 "z.writestr('README.TXT', 'read me\\r\\n')\n"
                                 "with z.open('ZERO.BIN', 'w') as out:\n"
                                 "  block = bytes(1 << 20)\n"
                                 "  left = " + std::to_string(kBigSize) + "\n"
                                 "  while left:\n"
                                 "    n = min(left, len(block))\n"
                                 "    out.write(block[:n])\n"
                                 "    left -= n\n"
                                 "z.close()\n"),
      files);
  ASSERT_EQ(ran.status, 0) << ran.out;
}

// HUGE.ZIP in files, 5,000,000,352 bytes that take a few kilobytes of disk: ZERO.BIN, 5 GB of
// zeros stored (a hole in a sparse file), then FILE_ID.DIZ past the first 4 GB, with the ZIP64
// records sizes and offsets that large need. Made by hand: zipfile would write the zeros.
void MakeHugeZip(const fs::path& files) {
  const ShellRun ran = RunShell("python3 -c " + ShellQuote(R"(import struct, zlib, sys
SIZE = 5_000_000_000
TIME, DATE = (7 << 11) | (8 << 5) | 5, ((2001 - 1980) << 9) | (5 << 5) | 6
crc = 0
block = bytes(64 << 20)
left = SIZE
while left:
    n = min(left, len(block))
    crc = zlib.crc32(block[:n], crc)
    left -= n
diz = b"A big demo\r\n"
diz_crc = zlib.crc32(diz)
with open("HUGE.ZIP", "wb") as f:
    name = b"ZERO.BIN"
    f.write(struct.pack("<IHHHHHIIIHH", 0x04034b50, 45, 0, 0, TIME, DATE, crc, 0xFFFFFFFF, 0xFFFFFFFF, len(name), 20))
    f.write(name + struct.pack("<HHQQ", 1, 16, SIZE, SIZE))
    f.seek(SIZE, 1)
    diz_at = f.tell()
    dname = b"FILE_ID.DIZ"
    f.write(struct.pack("<IHHHHHIIIHH", 0x04034b50, 20, 0, 0, TIME, DATE, diz_crc, len(diz), len(diz), len(dname), 0))
    f.write(dname + diz)
    cd_at = f.tell()
    cd = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 45, 45, 0, 0, TIME, DATE, crc, 0xFFFFFFFF, 0xFFFFFFFF,
                     len(name), 20, 0, 0, 0, 0, 0) + name + struct.pack("<HHQQ", 1, 16, SIZE, SIZE)
    cd += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 45, 45, 0, 0, TIME, DATE, diz_crc, len(diz), len(diz),
                      len(dname), 12, 0, 0, 0, 0, 0xFFFFFFFF) + dname + struct.pack("<HHQ", 1, 8, diz_at)
    f.write(cd)
    end64_at = f.tell()
    f.write(struct.pack("<IQHHIIQQQQ", 0x06064b50, 44, 45, 45, 0, 0, 2, 2, len(cd), cd_at))
    f.write(struct.pack("<IIQI", 0x07064b50, 0, end64_at, 1))
    f.write(struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, 2, 2, len(cd), 0xFFFFFFFF, 0))
)"), files);
  ASSERT_EQ(ran.status, 0) << ran.out;
}

// MANY.ZIP in files: FILE_ID.DIZ and 70,000 small members in 70 folders, more than a
// 16-bit count holds. Not text files, so Alt+V has only the description to extract.
void MakeManyZip(const fs::path& files) {
  const ShellRun ran = RunShell(
      "python3 -c " + ShellQuote("import zipfile\n"
                                 "z = zipfile.ZipFile('MANY.ZIP', 'w', zipfile.ZIP_DEFLATED)\n"
                                 "z.writestr('FILE_ID.DIZ', 'Many files\\r\\n')\n"
                                 "for i in range(70000):\n"
                                 "  z.writestr('D%02d/F%05d.BIN' % (i // 1000, i), 'member %d\\n' % i)\n"
                                 "z.close()\n"),
      files);
  ASSERT_EQ(ran.status, 0) << ran.out;
}

// What a command does to the archive: leaves it as it was, repacks it no bigger, or adds to
// it. Info-ZIP must accept it after each.
enum class Writes { kNothing, kRepack, kAdds };

// Each command on the archive under the bar and what the screen then shows (on a row, or
// anywhere for row 0).
struct Command {
  const char* what;
  std::vector<uint16_t> keys;
  int row;
  const char* shown;
  Writes writes;
};

// fresh: the archive is made again for each command rather than copied (a sparse file's copy
// may be written whole).
void RunEach(const std::function<void(const fs::path&)>& make, const std::string& name,
             const std::vector<Command>& commands, bool fresh = false) {
  TempDir made;
  if (!fresh) make(made.path());
  for (const Command& c : commands) {
    SCOPED_TRACE(c.what);
    CommandSession s;
    if (fresh) make(s.Files());
    else fs::copy_file(made.path() / name, s.Files() / name);
    WriteFile(s.C() / "VEXOR.NFO", "group info\r\n");
    WriteFile(s.C() / "VEXOR.COM", "group comment\r\n");
    WriteFile(s.Files() / "NOTE.TXT", "a note");
    const fs::path archive = s.Files() / name;
    const std::string before = Describe(archive);
    const uintmax_t size = fs::file_size(archive);
    const size_t kept = UnzipNames(archive).size();
    s.Press(c.keys);
    s.RunUntilWaiting();
    if (c.row) EXPECT_TRUE(Contains(s.Row(c.row), c.shown)) << s.Shown();
    else EXPECT_TRUE(Contains(s.Shown(), c.shown)) << s.Shown();
    EXPECT_FALSE(Contains(s.Shown(), "left as it was")) << s.Shown();
    EXPECT_TRUE(UnzipAccepts(archive));
    switch (c.writes) {
      case Writes::kNothing: EXPECT_EQ(Describe(archive), before); break;
      case Writes::kRepack: EXPECT_LE(fs::file_size(archive), size); break;
      case Writes::kAdds: EXPECT_GT(UnzipNames(archive).size(), kept); break;
    }
  }
}

// F5 shows every file; NOTE.TXT (first) is marked and the bar goes back to the archive.
std::vector<uint16_t> MarkingNote(std::vector<uint16_t> keys) {
  keys.insert(keys.begin(), {key::kF5, key::kDown, key::kSpace, key::kUp});
  return keys;
}

TEST(BigArchives, AMemberPastTheListingsSizeColumnGoesThroughEveryCommand) {
  const std::vector<Command> commands = {
      {"F2", {key::kF2}, 14, "No Errors in ZIP !", Writes::kNothing},
      {"F3", {key::kF3}, 0, "97656K", Writes::kNothing},
      {"F4", {key::kF4}, 13, " Maximizing Compression...Done", Writes::kRepack},
      {"Alt+V", {key::kAltV}, 0, "file_id.diz", Writes::kNothing},
      {"Enter", {key::kEnter}, 0, "A big demo", Writes::kNothing},
      {"Alt+T", {key::kAltT, kKeyY}, 14, "All Done! (Press a Key)", Writes::kAdds},
      {"Alt+A", MarkingNote({key::kAltA, kKeyY}), 13, "Adding Files", Writes::kAdds},
  };
  RunEach(MakeBigZip, "BIG.ZIP", commands);
}

// The largest case, about two minutes: F4 unpacks and repacks the 5 GB, and Info-ZIP reads
// them after each command.
TEST(BigArchives, AFiveGigabyteMemberInAnArchiveOverFourGigabytes) {
  const std::vector<Command> commands = {
      {"F2", {key::kF2}, 14, "No Errors in ZIP !", Writes::kNothing},
      {"F3", {key::kF3}, 0, "5000000000  Stored", Writes::kNothing},
      {"Enter", {key::kEnter}, 0, "A big demo", Writes::kNothing},
      {"F4", {key::kF4}, 13, " Maximizing Compression...Done", Writes::kRepack},
  };
  RunEach(MakeHugeZip, "HUGE.ZIP", commands, true);
}

TEST(BigArchives, SeventyThousandMembersGoThroughEveryCommand) {
  const std::vector<Command> commands = {
      {"F2", {key::kF2}, 14, "No Errors in ZIP !", Writes::kNothing},
      {"F3", {key::kF3}, 0, "D00/F00000.B", Writes::kNothing},
      {"F4", {key::kF4}, 13, " Maximizing Compression...Done", Writes::kRepack},
      {"Alt+V", {key::kAltV}, 0, "file_id.diz", Writes::kNothing},
      {"Enter", {key::kEnter}, 0, "Many files", Writes::kNothing},
      {"Alt+T", {key::kAltT, kKeyY}, 14, "All Done! (Press a Key)", Writes::kAdds},
      {"Alt+A", MarkingNote({key::kAltA, kKeyY}), 13, "Adding Files", Writes::kAdds},
  };
  RunEach(MakeManyZip, "MANY.ZIP", commands);
}

// NAME in files, an LZH written by hand (level 0, stored): a 100,000,000-byte member, or
// 70,000 small ones in folders, beside a FILE_ID.DIZ.
void MakeLzh(const fs::path& files, const std::string& name, bool many) {
  const ShellRun ran = RunShell(
      "python3 -c " + ShellQuote("import sys\n"
                                 "sys.path.insert(0, '" + std::string(ZIPNAV_SOURCE_DIR) + "/tests/support')\n"
                                 "from lzh import level0\n"
                                 "with open('" + name + "', 'wb') as f:\n"
                                 "  f.write(level0(b'FILE_ID.DIZ', b'An old upload\\r\\n'))\n"
                                 "  if " + (many ? "True" : "False") + ":\n"
                                 "    for i in range(70000):\n"
                                 "      f.write(level0(b'D%02d\\\\F%05d.BIN' % (i // 1000, i), b'member %d\\n' % i))\n"
                                 "  else:\n"
                                 "    f.write(level0(b'ZERO.BIN', bytes(" + std::to_string(kBigSize) + ")))\n"
                                 "  f.write(b'\\0')\n"),
      files);
  ASSERT_EQ(ran.status, 0) << ran.out;
}

// Enter's conversion of an LZH past the same widths: the ZIP it makes tests whole in
// Info-ZIP and holds every member.
TEST(BigArchives, ABigLzhAndOneOfSeventyThousandMembersConvert) {
  for (const bool many : {false, true}) {
    SCOPED_TRACE(many ? "70,000 members" : "a 100,000,000-byte member");
    CommandSession s;
    MakeLzh(s.Files(), "OLD.LZH", many);
    s.Press({key::kEnter, kKeyY, kKeyN});
    s.RunUntilWaiting();
    const fs::path zip = s.Files() / "OLD.ZIP";
    ASSERT_TRUE(fs::exists(zip)) << s.Shown();
    EXPECT_TRUE(UnzipAccepts(zip));
    EXPECT_EQ(UnzipNames(zip).size(), many ? 70001u : 2u);
    EXPECT_TRUE(fs::exists(s.Files() / "OLD.LZH"));
  }
}

}  // namespace
}  // namespace zipnav::test
