// pkzip saving a small member into the archive itself: every other member and the data
// before it kept byte for byte, repeated saves that do not grow the file, every state a
// crash can leave readable as the old or the new archive, ZIP64 offsets, and the shapes that
// are copied as before.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <fstream>

#include "tests/hostile/zip_layout.h"
#include "tests/support/zip_tools.h"
#include "ziplib/atomic_update.h"
#include "ziplib/structure.h"
#include "ziplib/zip_format.h"

namespace zipnav::test {
namespace {

// Saves small members with pkzip into archives made on the host, then checks what changed. An
// unchanged inode number means the archive was written in place and a new one means a copy took
// its name, which is how the tests tell the two paths apart. Old bytes and inodes are recorded
// after an archive has its final shape and before the save, since the later checks compare against
// them. The crash test drives the update object itself, records the file whenever its watcher is
// called, and mixes neighbouring states. The ZIP64 test writes its archive field by field.
ino_t Inode(const fs::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The last bytes of a file too big to read whole.
std::string Tail(const fs::path& path, size_t size) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(0, std::ios::end);
  const auto length = static_cast<size_t>(in.tellg());
  // The smaller of the two lengths keeps the unsigned subtraction from wrapping. A file of 100
  // bytes asked for its last 4096 starts at 100 - 100 = 0 and is returned whole.
  in.seekg(static_cast<std::streamoff>(length - std::min(length, size)));
  std::string bytes(std::min(length, size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// Truncation matters when one path is written again with fewer bytes, as no old tail may remain.
// The stream is a temporary, so it is closed before the function returns and another program can
// read the file.
void WriteHostFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The Describe line of each member by its name's hex, so members can be compared whatever
// their order in the directory.
std::map<std::string, std::string> DescribedByName(const Drive& c, const std::string& archive) {
  // Two members of exactly the same name would share a key and the later line would win. Names
  // that differ in case, such as file_id.diz and FILE_ID.DIZ, have different hex and stay apart.
  std::map<std::string, std::string> lines;
  for (const auto& line : Lines(Describe(c, archive))) lines[line.substr(0, line.find(' '))] = line;
  return lines;
}

std::string Hex(const std::string& text) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  // The unsigned type is needed for bytes such as 0xB0: as a negative char the shift would give a
  // negative index. 'F' is 0x46 and becomes "46".
  for (unsigned char ch : text) hex += {digits[ch >> 4], digits[ch & 15]};
  return hex;
}

// The name becomes part of the test's name, so it holds only letters, digits and underscores. The
// members go unquoted into a shell command, where spaces separate them.
struct Shape {
  const char* name;
  const char* members;         // in the order zip stores them
  const char* replaced;        // the stored name the new FILE_ID.DIZ takes, "" when it is added
  const char* setup = "true";  // then run in the drive
};

class SavedInPlace : public testing::TestWithParam<Shape> {};

TEST_P(SavedInPlace, KeepsTheDataBeforeItAndEveryOtherMemberByteForByte) {
  const Shape& shape = GetParam();
  Drive c;
  c.Write("SRC/a.txt", std::string(3000, 'a'));
  c.Write("SRC/b.bin", "bbb");
  c.Write("SRC/file_id.diz", "old description, lower case");
  c.Write("SRC/FILE_ID.DIZ", "old description");
  ASSERT_EQ(c.Host(std::string("zip -q -X ../ARC.ZIP ") + shape.members +
                       " && printf 'kept \\260\\261 comment' | zip -qz ../ARC.ZIP",
                   "SRC")
                .status,
            0);
  ASSERT_EQ(c.Host(shape.setup).status, 0);
  // Read after the setup, so a stub placed before the first member is among the bytes that have to
  // stay.
  const std::string before = ReadHostFile(c / "ARC.ZIP");
  const ZipLayout layout = LayoutOf(before);
  auto old_lines = DescribedByName(c, "ARC.ZIP");
  // A copy renamed over the archive exists beside it for a moment and so has another inode. The
  // same number after the save therefore rules out a replacement.
  const ino_t inode = Inode(c / "ARC.ZIP");
  c.Write("FILE_ID.DIZ", "new description\r\n");

  Ran ran = c.Run("pkzip", {"-a", "C:\\ARC.ZIP", "c:\\file_id.diz"});
  ASSERT_EQ(ran.status, 0) << ran.out;
  EXPECT_EQ(Inode(c / "ARC.ZIP"), inode) << "written in place";
  EXPECT_EQ(c.Host("unzip -t ARC.ZIP").status, 0);
  EXPECT_EQ(c.Host("zip -T ARC.ZIP").status, 0);
  EXPECT_EQ(c.Host("unzip -p ARC.ZIP FILE_ID.DIZ").out, "new description\r\n");

  // Everything before the replaced member (before the directory when it is not last) stays.
  size_t kept = layout.directory;
  // With FILE_ID.DIZ last, its data ends where the directory starts, so only the bytes before its
  // local header must stay. With FILE_ID.DIZ first, its data ends earlier, and everything up to
  // the directory must stay, the old description included. An empty name matches no member, which
  // leaves the directory as the limit.
  const std::string replaced = shape.replaced;
  for (const auto& m : layout.members)
    if (m.name == replaced && m.End() == layout.directory) kept = m.local;
  const std::string after = ReadHostFile(c / "ARC.ZIP");
  EXPECT_EQ(after.substr(0, kept), before.substr(0, kept));

  // The replaced member takes the new file's spelling; every other one stays as it was.
  auto new_lines = DescribedByName(c, "ARC.ZIP");
  ASSERT_TRUE(new_lines.count(Hex("FILE_ID.DIZ"))) << Describe(c, "ARC.ZIP");
  // Adding to two members gives three. Replacing file_id.diz removes one spelling and brings in
  // another, so the count stays the same.
  EXPECT_EQ(new_lines.size(), old_lines.size() + (replaced.empty() ? 1 : 0));
  for (const auto& [name, line] : old_lines)
    if (name != Hex(replaced)) {
      // Looking up a name that has gone inserts an empty line, so a lost member fails here. The
      // map can grow this way, which is why its size is checked before the loop.
      EXPECT_EQ(new_lines[name], line);
    }
}

// A lone file_id.diz is replaced whatever its case, but when both spellings are present the exact
// one is taken, even though the other comes first. In the stub case, zip -A adjusts the stored
// offsets to the bytes put in front.
INSTANTIATE_TEST_SUITE_P(
    Shapes, SavedInPlace,
    testing::Values(
        Shape{"last", "a.txt b.bin FILE_ID.DIZ", "FILE_ID.DIZ"},
        Shape{"first", "FILE_ID.DIZ a.txt b.bin", "FILE_ID.DIZ"},
        Shape{"middle_case_twin", "a.txt file_id.diz b.bin", "file_id.diz"},
        Shape{"exact_twin_after_another", "file_id.diz a.txt FILE_ID.DIZ", "FILE_ID.DIZ"},
        Shape{"added", "a.txt b.bin", ""},
        Shape{"after_code_before_the_first_member", "a.txt FILE_ID.DIZ", "FILE_ID.DIZ",
              "printf 'MZ stub code' > S && cat S ARC.ZIP > X && mv X ARC.ZIP && zip -qA ARC.ZIP"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InPlace, RepeatedSavesReuseThePlaceOfTheDescription) {
  Drive c;
  c.Write("SRC/FILE_ID.DIZ", "first description");
  c.Write("SRC/a.txt", std::string(40000, 'a'));
  ASSERT_EQ(c.Host("zip -q -X ../ARC.ZIP FILE_ID.DIZ a.txt", "SRC").status, 0);
  const uint64_t original = fs::file_size(c / "ARC.ZIP");
  // A short and a long description by turns: the second save finds the first one last and
  // writes over it, so the size follows the description and never creeps up.
  std::map<size_t, uint64_t> size_for;
  for (int save = 0; save < 6; ++save) {
    const size_t length = save % 2 ? 900 : 40;
    std::string text;
    // The save number shifts the letters, so texts of one length differ while keeping the same
    // 26-letter cycle. Save 0 starts A, H, O and save 2 starts C, J, Q.
    for (size_t i = 0; i < length; ++i) text += static_cast<char>('A' + (i * 7 + save) % 26);
    c.Write("FILE_ID.DIZ", text);
    ASSERT_EQ(c.Run("pkzip", {"-a", "C:\\ARC.ZIP", "c:\\file_id.diz"}).status, 0);
    ASSERT_EQ(c.Host("unzip -tq ARC.ZIP").status, 0) << "save " << save;
    ASSERT_EQ(c.Host("unzip -p ARC.ZIP FILE_ID.DIZ").out, text);
    const uint64_t size = fs::file_size(c / "ARC.ZIP");
    // Saves 0 and 1 only record the sizes for 40 and 900 letters. Saves 2 to 5 are compared with
    // the latest size for their length.
    if (size_for.count(length)) {
      EXPECT_EQ(size, size_for[length]) << "save " << save;
    }
    size_for[length] = size;
  }
  // The first copy of the description is the only dead space.
  EXPECT_LT(size_for[40], original + 200);
}

// Everything a reader sees of one member but where it lies: its central entry's fields, its
// local header's, and its data.
std::string EntryOf(const Drive& c, const std::string& archive, const std::string& name) {
  // The script finds the local header through the central entry and takes the name and extra
  // lengths from the last four of its 30 bytes, which tell it where the data starts. The offset is
  // used but not printed, as the member may lie elsewhere in the other archive. The archive and
  // member names are pasted between single quotes, so they cannot contain one.
  return c
      .Python(R"(
import zipfile, struct
z = zipfile.ZipFile(')" +
              archive + R"(')
i = z.getinfo(')" +
              name + R"(')
f = open(')" + archive +
              R"(', 'rb')
f.seek(i.header_offset)
h = f.read(30)
n, e = struct.unpack('<HH', h[26:30])
print(i.filename, i.date_time, i.compress_type, i.comment, i.extra, i.create_system,
      i.create_version, i.extract_version, i.flag_bits, i.internal_attr, oct(i.external_attr),
      '%08x' % i.CRC, i.compress_size, i.file_size, h[4:26].hex(), f.read(n + e).hex(),
      f.read(i.compress_size).hex(), z.comment)
)")
      .out;
}

// The same update of two equal archives, one of which has a second name (so it is copied):
// the new member is the same in both, field for field.
TEST(InPlace, WritesTheSameMemberAsTheCopy) {
  Drive c;
  c.Write("SRC/FILE_ID.DIZ", "old description, stored");
  c.Write("SRC/a.txt", std::string(3000, 'a'));
  ASSERT_EQ(c.Host("zip -q -X ../ARC.ZIP a.txt FILE_ID.DIZ && echo comment | zip -qz ../ARC.ZIP && "
                   "cp ../ARC.ZIP ../COPY.ZIP && ln ../COPY.ZIP ../LINK.ZIP",
                   "SRC")
                .status,
            0);
  const ino_t in_place = Inode(c / "ARC.ZIP"), copied = Inode(c / "COPY.ZIP");
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i * 7 % 13) + "\r\n";
  c.Write("FILE_ID.DIZ", text);
  c.Write("NEW.TXT", "added beside it");
  // The time and mode are set once, before both runs, so each archive is given the same input. The
  // even seconds fit the two-second steps of a DOS time.
  ASSERT_EQ(
      c.Host("touch -d '2021-03-04 05:06:08' FILE_ID.DIZ NEW.TXT && chmod 640 NEW.TXT").status, 0);
  for (const char* archive : {"C:\\ARC.ZIP", "C:\\COPY.ZIP"}) {
    Ran ran = c.Run("pkzip", {"-a", archive, "c:\\file_id.diz", "c:\\new.txt"});
    ASSERT_EQ(ran.status, 0) << ran.out;
  }
  // The inodes show that the two runs took different paths. Without this, equal members could just
  // mean that one path was run twice.
  EXPECT_EQ(Inode(c / "ARC.ZIP"), in_place);
  EXPECT_NE(Inode(c / "COPY.ZIP"), copied);
  for (const char* name : {"FILE_ID.DIZ", "NEW.TXT"}) {
    const std::string entry = EntryOf(c, "ARC.ZIP", name);
    // Two scripts that failed alike could print equal text, so the output must first be seen to
    // name the member.
    EXPECT_TRUE(Contains(entry, name)) << entry;
    EXPECT_EQ(entry, EntryOf(c, "COPY.ZIP", name));
  }
}

struct Fallback {
  const char* name;
  const char* setup;  // shell command run in the drive after ARC.ZIP is made
  size_t noise = 0;   // bytes that do not compress, after the new description's text
  const char* option = "-a";
};

// A fixed seed gives the same text on every run. The characters run from space to '~', 95 in all,
// and carry about 6.6 bits each, so 200000 of them still need roughly 164000 bytes when
// compressed.
std::string Noise(size_t size) {
  std::string text;
  uint32_t state = 12345;
  for (size_t i = 0; i < size; ++i) {
    // The unsigned product wraps at 32 bits, which the generator relies on. The upper half is used
    // because the low bits repeat after short periods. The first step gives 3554416254, whose
    // upper half is 54236; modulo 95 that is 86, the letter 'v'.
    state = state * 1103515245 + 12345;
    text += static_cast<char>(' ' + (state >> 16) % 95);
  }
  return text;
}

class CopiedAsBefore : public testing::TestWithParam<Fallback> {};

TEST_P(CopiedAsBefore, WhenTheArchiveCannotSafelyBeWrittenInPlace) {
  Drive c;
  c.Write("SRC/FILE_ID.DIZ", "old description");
  c.Write("SRC/a.txt", std::string(3000, 'a'));
  ASSERT_EQ(c.Host("zip -q -X ../ARC.ZIP a.txt FILE_ID.DIZ", "SRC").status, 0);
  ASSERT_EQ(c.Host(GetParam().setup).status, 0);
  const std::string before = ReadHostFile(c / "ARC.ZIP");
  const ino_t inode = Inode(c / "ARC.ZIP");
  const std::string text = "new description" + Noise(GetParam().noise);
  c.Write("FILE_ID.DIZ", text);

  Ran ran = c.Run("pkzip", {GetParam().option, "C:\\ARC.ZIP", "c:\\file_id.diz"});
  ASSERT_EQ(ran.status, 0) << ran.out;
  EXPECT_NE(Inode(c / "ARC.ZIP"), inode) << "a new copy took the archive's name";
  EXPECT_EQ(c.Host("unzip -tq ARC.ZIP").status, 0);
  EXPECT_EQ(c.Host("unzip -p ARC.ZIP FILE_ID.DIZ").out, text);
  EXPECT_EQ(c.Host("unzip -p ARC.ZIP a.txt").out, std::string(3000, 'a'));
  // Only the hard link case makes this file. Both names start on one inode, so a write in place
  // would have changed the contents under this name too.
  if (fs::exists(c / "OTHER.ZIP")) {
    EXPECT_EQ(ReadHostFile(c / "OTHER.ZIP"), before) << "the other name keeps the old archive";
  }
}

// The 1200 added names need at least 46 + 19 bytes each in the directory, 78000 bytes or more. In
// the dead space case, -0 stores over 100000 bytes uncompressed and z.txt is then added behind
// them, so the old description is no longer last and its space could not be written over.
INSTANTIATE_TEST_SUITE_P(
    Shapes, CopiedAsBefore,
    testing::Values(
        Fallback{"hard_link", "ln ARC.ZIP OTHER.ZIP"},
        Fallback{"padding_after_the_end", "head -c 100 /dev/zero >> ARC.ZIP"},
        Fallback{"directory_beyond_a_readers_reach",
                 "mkdir M && for i in $(seq 1 1200); do echo $i > M/member_file_$i.txt; done && "
                 "zip -qr ARC.ZIP M"},
        Fallback{"new_member_beyond_a_readers_reach", "true", 200000},
        Fallback{
            "more_dead_space_than_a_description",
            "printf 'big old description' > FILE_ID.DIZ && head -c 100000 /dev/urandom >> "
            "FILE_ID.DIZ && "
            "zip -q -0 ARC.ZIP FILE_ID.DIZ && cd SRC && echo z > z.txt && zip -q ../ARC.ZIP z.txt"},
        Fallback{"maximum_compression_wants_the_smallest_archive", "true", 0, "-ex"}),
    [](const auto& info) { return std::string(info.param.name); });

// What a crash can leave between two durable states: the later one's bytes written in order
// up to some point, the earlier one's after it.
std::string PartlyWritten(const std::string& from, const std::string& to, size_t cut) {
  // From "AAAAAA" to "BBBB", a cut at 2 gives "BBAAAA", and a cut at 9 is lowered to 4 and gives
  // "BBBBAA". From "AA" to "BBBB", a cut at 3 gives "BBB", since nothing of the earlier state lies
  // beyond it.
  cut = std::min(cut, to.size());  // a file cut shorter has no state in between
  std::string state = to.substr(0, cut);
  if (cut < from.size()) state += from.substr(cut);
  return state;
}

struct Crash {
  const char* name;
  const char* members;
};

class CrashDuringASave : public testing::TestWithParam<Crash> {};

TEST_P(CrashDuringASave, LeavesTheOldOrTheNewArchiveWhole) {
  Drive c;
  c.Write("SRC/FILE_ID.DIZ", "old description");
  c.Write("SRC/a.txt", std::string(5000, 'a'));
  c.Write("SRC/b.txt", "bbbb");
  ASSERT_EQ(c.Host(std::string("zip -q -X ../ARC.ZIP ") + GetParam().members, "SRC").status, 0);
  const fs::path archive = c / "ARC.ZIP";
  const std::string new_text = "a new description, longer than the old one by far\r\n";
  std::vector<std::string> states{ReadHostFile(archive)};
  {
    ziplib::AtomicUpdate update(archive, std::vector<std::string>{"FILE_ID.DIZ"});
    ASSERT_TRUE(update.ok()) << update.error();
    ASSERT_TRUE(update.in_place());
    zip_t* zip = update.archive().zip();
    // The final 0 leaves the buffer with the caller, and libzip may read it as late as the commit.
    // The text is declared outside this block so that it outlives the source.
    zip_source_t* source = zip_source_buffer(zip, new_text.data(), new_text.size(), 0);
    // Index 0 serves both orders of members, although the description is third in ARC.ZIP in one
    // of them. The checks below expect the description to change and a.txt to stay.
    ASSERT_EQ(zip_file_replace(zip, 0, source, 0), 0) << zip_strerror(zip);
    // Set before the commit so that its steps are seen. Each call adds the whole file as it
    // stands, after the original state already in the list.
    update.WatchSteps([&] { states.push_back(ReadHostFile(archive)); });
    const dos::Result<void> written = update.Commit(update.archive().comment());
    ASSERT_TRUE(written) << written.message();
  }
  ASSERT_GE(states.size(), 4u);
  const std::string old_listing = c.Host("unzip -Z1 ARC.ZIP").out;

  std::vector<std::string> candidates;
  for (size_t i = 0; i + 1 < states.size(); ++i) {
    const std::string& from = states[i];
    const std::string& to = states[i + 1];
    // Cuts before the first differing byte would all give the earlier state again, so they start
    // there. If that byte is 100 and the longer state ends at 160, the cuts fall at 100, 110 and
    // so on to 160, and one more at 101 leaves a single new byte.
    size_t first = 0;
    while (first < std::min(from.size(), to.size()) && from[first] == to[first]) ++first;
    const size_t last = std::max(from.size(), to.size());
    for (size_t step = 0; step <= 6; ++step)
      candidates.push_back(PartlyWritten(from, to, first + (last - first) * step / 6));
    candidates.push_back(PartlyWritten(from, to, first + 1));
  }
  // When the last state is shorter than the one before, each mixture above still carries the
  // earlier tail. The finished file therefore has to be added by itself.
  candidates.push_back(states.back());
  int old_seen = 0, new_seen = 0;
  for (size_t i = 0; i < candidates.size(); ++i) {
    WriteHostFile(c / "STATE.ZIP", candidates[i]);
    Ran test = c.Host("unzip -tq STATE.ZIP");
    ASSERT_EQ(test.status, 0) << "state " << i << ": " << test.out;
    std::string diz = c.Host("unzip -p STATE.ZIP FILE_ID.DIZ").out;
    ASSERT_TRUE(diz == "old description" || diz == new_text) << "state " << i << ": " << diz;
    (diz == new_text ? new_seen : old_seen)++;
    EXPECT_EQ(c.Host("unzip -p STATE.ZIP a.txt").out, std::string(5000, 'a')) << "state " << i;
    EXPECT_TRUE(ziplib::CheckStructure(c / "STATE.ZIP").ok()) << "state " << i;
  }
  // Both counts must be above zero to show that the states span the switch from the old archive to
  // the new one. Otherwise reading only old descriptions would pass.
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
  EXPECT_TRUE(ziplib::CheckStructure(archive).ok());
  EXPECT_EQ(c.Host("zip -T ARC.ZIP").status, 0);
}

INSTANTIATE_TEST_SUITE_P(Orders, CrashDuringASave,
                         testing::Values(Crash{"description_last", "a.txt b.txt FILE_ID.DIZ"},
                                         Crash{"description_first", "FILE_ID.DIZ a.txt b.txt"}),
                         [](const auto& info) { return std::string(info.param.name); });

// CRC-32 of n zero bytes, without reading them.
uint32_t ZeroCrc(uint64_t n) {
  static const std::string block(1 << 20, '\0');
  const uLong block_crc = crc32(0, reinterpret_cast<const Bytef*>(block.data()), block.size());
  uLong crc = 0;
  // Each round joins the checksum of one more MiB without hashing it again. For 4.5 GiB and 12345
  // bytes that is 4608 rounds, and the remaining 12345 zeros are hashed directly. With n at zero
  // the result is 0.
  for (; n >= block.size(); n -= block.size()) crc = crc32_combine64(crc, block_crc, block.size());
  return static_cast<uint32_t>(
      crc32(crc, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(n)));
}

// A ZIP64 archive: a stored member of more than 4 GiB of zeros (a hole in the file) and a
// description after it, so the description's offset is a ZIP64 one.
std::string WriteBigArchive(const fs::path& path, uint64_t big) {
  using namespace ziplib::zip;
  // Writes the lowest byte first, as ZIP stores numbers: 0x5A21 in two bytes becomes 21 5A. Bytes
  // above the width are dropped, so the value has to fit.
  auto field = [](std::string& s, uint64_t v, int width) {
    for (int i = 0; i < width; ++i) s += static_cast<char>(v >> (8 * i));
  };
  auto local = [&](const std::string& name, uint32_t crc, uint64_t size, bool zip64) {
    std::string h;
    field(h, kLocalSignature, 4);
    field(h, 45, 2);
    field(h, 0, 2);
    field(h, 0, 2);  // stored
    field(h, 0x6000, 2);
    field(h, 0x5A21, 2);
    field(h, crc, 4);
    field(h, zip64 ? kSaturated32 : size, 4);
    field(h, zip64 ? kSaturated32 : size, 4);
    field(h, name.size(), 2);
    // The 20 bytes are the block's id and length, two bytes each, and two sizes of eight bytes.
    // This must match what is appended after the name, because readers use it to find the data.
    field(h, zip64 ? 20 : 0, 2);
    h += name;
    if (zip64) {
      field(h, kZip64ExtraId, 2);
      field(h, 16, 2);
      field(h, size, 8);
      field(h, size, 8);
    }
    return h;
  };
  auto central = [&](const std::string& name, uint32_t crc, uint64_t size, uint64_t offset) {
    // A value equal to the marker must also move to the ZIP64 field, or it would be read as the
    // marker itself.
    const bool big_size = size >= kSaturated32, big_offset = offset >= kSaturated32;
    std::string extra;
    // Only values whose 32-bit field is saturated go in, sizes before offset, since readers take
    // them in that order. BIG.BIN at offset 0 gets 16 bytes of sizes, and the description gets 8
    // bytes of offset.
    if (big_size) field(extra, size, 8), field(extra, size, 8);
    if (big_offset) field(extra, offset, 8);
    std::string e;
    field(e, kCentralSignature, 4);
    field(e, 0x031E, 2);
    field(e, 45, 2);
    field(e, 0, 2);
    field(e, 0, 2);
    field(e, 0x6000, 2);
    field(e, 0x5A21, 2);
    field(e, crc, 4);
    field(e, big_size ? kSaturated32 : size, 4);
    field(e, big_size ? kSaturated32 : size, 4);
    field(e, name.size(), 2);
    // The extra four bytes are the block's id and length, giving 20 for BIG.BIN and 12 for the
    // description. An entry without ZIP64 values gets no block at all.
    field(e, extra.empty() ? 0 : extra.size() + 4, 2);
    field(e, 0, 2);
    field(e, 0, 2);
    field(e, 0, 2);
    // The upper 16 bits hold the Unix mode, here a regular file with permissions 644. The 64-bit
    // type keeps the shift from overflowing an int.
    field(e, uint64_t{0100644} << 16, 4);
    field(e, big_offset ? kSaturated32 : offset, 4);
    e += name;
    if (!extra.empty()) {
      field(e, kZip64ExtraId, 2);
      field(e, extra.size(), 2);
      e += extra;
    }
    return e;
  };
  const std::string diz = "old description";
  const uint32_t diz_crc = crc32(0, reinterpret_cast<const Bytef*>(diz.data()), diz.size());
  const std::string big_header = local("BIG.BIN", ZeroCrc(big), big, true);
  // Offsets are computed from the sizes because the big data is never built in memory. The header
  // is 30 + 7 + 20 = 57 bytes, so the description starts at 57 + big.
  const uint64_t diz_at = big_header.size() + big;
  std::string tail = local("FILE_ID.DIZ", diz_crc, diz.size(), false) + diz;
  const uint64_t directory = diz_at + tail.size();
  std::string dir = central("BIG.BIN", ZeroCrc(big), big, 0) +
                    central("FILE_ID.DIZ", diz_crc, diz.size(), diz_at);
  tail += dir;
  const uint64_t end64 = directory + dir.size();
  field(tail, kEnd64Signature, 4);
  // Counts what follows this field in the record: two fields of 2 bytes, two of 4 and four of 8,
  // which makes 44.
  field(tail, 44, 8);
  field(tail, 45, 2);
  field(tail, 45, 2);
  field(tail, 0, 4);
  field(tail, 0, 4);
  field(tail, 2, 8);
  field(tail, 2, 8);
  field(tail, dir.size(), 8);
  field(tail, directory, 8);
  field(tail, kLocator64Signature, 4);
  field(tail, 0, 4);
  field(tail, end64, 8);
  field(tail, 1, 4);
  field(tail, kEndSignature, 4);
  field(tail, 0, 4);
  field(tail, 2, 2);
  field(tail, 2, 2);
  field(tail, dir.size(), 4);
  // The saturated offset sends readers to the ZIP64 record for the real one. The counts and
  // directory size fit their fields and are given as they are.
  field(tail, kSaturated32, 4);
  field(tail, 0, 2);
  std::ofstream out(path, std::ios::binary);
  out << big_header;
  // Seeking past the end without writing leaves a gap that reads back as zeros, which is the data
  // ZeroCrc was computed for.
  out.seekp(static_cast<std::streamoff>(diz_at));
  out << tail;
  return central("BIG.BIN", ZeroCrc(big), big, 0);
}

TEST(InPlace, PastFourGigabytesWithZip64Records) {
  Drive c;
  // The shift needs a 64-bit operand, as 9 << 29 does not fit in an int. The sum is 4831850553,
  // above the 32-bit limit of 4294967295.
  const uint64_t big = (uint64_t{9} << 29) + 12345;  // 4.5 GiB and a bit
  const std::string big_entry = WriteBigArchive(c / "ARC.ZIP", big);
  ASSERT_TRUE(ziplib::CheckStructure(c / "ARC.ZIP").ok());
  const std::string big_listing = c.Host("unzip -Zl ARC.ZIP | grep BIG.BIN").out;
  ASSERT_TRUE(Contains(big_listing, std::to_string(big))) << big_listing;
  const ino_t inode = Inode(c / "ARC.ZIP");
  c.Write("FILE_ID.DIZ", "new description\r\n");
  c.Write("NEW.TXT", "added past 4 GiB too");

  Ran ran = c.Run("pkzip", {"-a", "C:\\ARC.ZIP", "c:\\file_id.diz", "c:\\new.txt"});
  ASSERT_EQ(ran.status, 0) << ran.out;
  EXPECT_EQ(Inode(c / "ARC.ZIP"), inode) << "written in place";
  // All but the big member's data must fit in 1000 bytes: the headers, both small members, the
  // directory and the end records.
  EXPECT_LT(fs::file_size(c / "ARC.ZIP"), big + 1000);
  EXPECT_TRUE(ziplib::CheckStructure(c / "ARC.ZIP").ok());
  // Testing only the small members: the readers find them through the ZIP64 records.
  Ran test = c.Host("unzip -t ARC.ZIP FILE_ID.DIZ NEW.TXT");
  EXPECT_EQ(test.status, 0) << test.out;
  EXPECT_EQ(c.Host("unzip -p ARC.ZIP FILE_ID.DIZ").out, "new description\r\n");
  EXPECT_EQ(c.Host("unzip -p ARC.ZIP NEW.TXT").out, "added past 4 GiB too");
  EXPECT_EQ(c.Host("unzip -Zl ARC.ZIP | grep BIG.BIN").out, big_listing);
  Ran python = c.Python(
      "import zipfile\n"
      "z = zipfile.ZipFile('ARC.ZIP')\n"
      "print(z.read('FILE_ID.DIZ').decode().strip(), z.getinfo('NEW.TXT').header_offset > "
      "2**32)\n");
  EXPECT_EQ(python.out, "new description True\n");
  // The last 4096 bytes are enough to hold the directory, since so little follows the big data.
  // The search is for the exact bytes first written, so a changed field in that entry would be
  // noticed.
  EXPECT_NE(Tail(c / "ARC.ZIP", 4096).find(big_entry), std::string::npos)
      << "the big member's entry is kept as it was";
}

}  // namespace
}  // namespace zipnav::test
