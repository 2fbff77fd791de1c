// pkzip: archives Info-ZIP accepts, members replaced by name whatever its case, everything
// else kept byte for byte, comments kept or set, paths under host names.
#include <gtest/gtest.h>

#include "tests/tools_zip/harness.h"

namespace zipnav::test {
namespace {

std::string UnzipNames(const Drive& drive, const std::string& archive) {
  return drive.Host("unzip -Z1 " + Quote(archive)).out;
}

TEST(Pkzip, CreatesAnArchiveInfoZipTestsAndListsAlike) {
  Drive c;
  c.Write("FILES/README.TXT", std::string(5000, 'r'));
  c.Write("FILES/EMPTY.TXT", "");
  Ran ran = c.Run("pkzip", {"-a", "C:\\FILES\\NEW", "C:\\FILES\\*.TXT"});
  ASSERT_EQ(ran.status, 0) << ran.out;
  ASSERT_TRUE(fs::exists(c / "FILES/NEW.ZIP")) << "the extension .ZIP is added";
  Ran test = c.Host("unzip -t FILES/NEW.ZIP");
  EXPECT_EQ(test.status, 0) << test.out;
  EXPECT_EQ(UnzipNames(c, "FILES/NEW.ZIP"), "EMPTY.TXT\nREADME.TXT\n");
  Ran list = c.Host("unzip -Zl FILES/NEW.ZIP");
  EXPECT_TRUE(Contains(list.out, " 5000 ")) << list.out;
}

TEST(Pkzip, RecursionStoresHostNamesRelativeToTheFileSpecsDirectory) {
  Drive c;
  c.Write("ZIPNAV.TMP/DOCS/readme.txt", "read me");
  c.Write("ZIPNAV.TMP/Long File Name.text", "long");
  c.Write("ZIPNAV.TMP/.hidden", "dot files are files too");
  c.Write("FILES/PLACE.TXT", "");
  Ran ran = c.Run("pkzip", {"C:\\FILES\\OUT.ZIP", "c:*.*", "-r"}, "ZIPNAV.TMP");
  ASSERT_EQ(ran.status, 0) << ran.out;
  std::string names = UnzipNames(c, "FILES/OUT.ZIP");
  EXPECT_TRUE(Contains(names, "DOCS/readme.txt\n")) << names;
  EXPECT_TRUE(Contains(names, "Long File Name.text\n")) << names;
  EXPECT_TRUE(Contains(names, ".hidden\n")) << names;
  EXPECT_FALSE(Contains(names, "~")) << "never a DOS alias: " << names;
}

TEST(Pkzip, ReplacesAMemberWhateverTheCaseAndKeepsTheOthersByteForByte) {
  Drive c;
  c.Write("SRC/file_id.diz", "old description");
  c.Write("SRC/a.txt", std::string(3000, 'a'));
  c.Write("SRC/b.bin", "bbb");
  ASSERT_EQ(c.Host("zip -q -X ../ARC.ZIP file_id.diz a.txt b.bin && "
                   "printf 'kept \\260\\261 comment' | zip -qz ../ARC.ZIP", "SRC").status, 0);
  std::string before = Describe(c, "ARC.ZIP");
  c.Write("FILE_ID.DIZ", "new description");

  Ran ran = c.Run("pkzip", {"-a", "C:\\ARC.ZIP", "c:\\file_id.diz"});
  ASSERT_EQ(ran.status, 0) << ran.out;
  EXPECT_EQ(c.Host("unzip -t ARC.ZIP").status, 0);
  std::string names = UnzipNames(c, "ARC.ZIP");
  EXPECT_EQ(names, "FILE_ID.DIZ\na.txt\nb.bin\n") << "one description, in place";
  EXPECT_EQ(c.Host("unzip -p ARC.ZIP FILE_ID.DIZ").out, "new description");
  std::vector<std::string> old_lines = Lines(before), new_lines = Lines(Describe(c, "ARC.ZIP"));
  ASSERT_EQ(new_lines.size(), old_lines.size());
  EXPECT_NE(new_lines[0], old_lines[0]);
  for (size_t i = 1; i < old_lines.size(); ++i) EXPECT_EQ(new_lines[i], old_lines[i]);
}

TEST(Pkzip, DeleteRemovesTheNamedMembersOnlyAndKeepsTheRestByteForByte) {
  Drive c;
  c.Write("SRC/file_id.diz", "old description");
  c.Write("SRC/a.txt", std::string(3000, 'a'));
  c.Write("SRC/DOCS/file_id.diz", "a nested one stays");
  ASSERT_EQ(c.Host("zip -q -X -r ../ARC.ZIP file_id.diz a.txt DOCS && "
                   "printf 'kept \\260\\261 comment' | zip -qz ../ARC.ZIP", "SRC").status, 0);
  const std::vector<std::string> before = Lines(Describe(c, "ARC.ZIP"));

  Ran ran = c.Run("pkzip", {"-d", "C:\\ARC.ZIP", "FILE_ID.DIZ"});
  ASSERT_EQ(ran.status, 0) << ran.out;
  EXPECT_EQ(c.Host("unzip -t ARC.ZIP").status, 0);
  EXPECT_EQ(UnzipNames(c, "ARC.ZIP"), "a.txt\nDOCS/\nDOCS/file_id.diz\n");
  std::vector<std::string> expected = before;
  expected.erase(expected.begin());  // the description came first
  EXPECT_EQ(Lines(Describe(c, "ARC.ZIP")), expected);

  // Nothing named: the archive is left as it was, and that is a failure.
  const std::string kept = ReadFile(c / "ARC.ZIP");
  Ran none = c.Run("pkzip", {"-d", "ARC.ZIP", "NOTHERE.TXT"});
  EXPECT_EQ(none.status, 1) << none.out;
  EXPECT_EQ(ReadFile(c / "ARC.ZIP"), kept);
}

TEST(Pkzip, DuplicatedDescriptionsBecomeOne) {
  Drive c;
  ASSERT_EQ(c.Python(R"(
import zipfile
with zipfile.ZipFile('ARC.ZIP', 'w') as z:
    z.writestr('file_id.diz', 'one')
    z.writestr('x.txt', 'x')
    z.writestr('FILE_ID.DIZ', 'two')
)").status, 0);
  c.Write("FILE_ID.DIZ", "three");
  ASSERT_EQ(c.Run("pkzip", {"-a", "ARC.ZIP", "FILE_ID.DIZ"}).status, 0);
  EXPECT_EQ(UnzipNames(c, "ARC.ZIP"), "FILE_ID.DIZ\nx.txt\n");
  EXPECT_EQ(c.Host("unzip -p ARC.ZIP FILE_ID.DIZ").out, "three");
}

TEST(Pkzip, SetsACp437CommentFromStandardInputAndKeepsItThroughUpdates) {
  Drive c;
  c.Write("A.TXT", "a");
  ASSERT_EQ(c.Run("pkzip", {"-a", "ARC.ZIP", "A.TXT"}).status, 0);
  // ANSI art in CP437, then the DOS end-of-file mark and junk after it.
  std::string art = "\xDB\xB2\xB1\xB0 \x1B[1;33mVEXOR\x1B[0m\r\n";
  Ran set = c.Run("pkzip", {"-z", "ARC.ZIP"}, "", art + "\x1A" + "ignored");
  ASSERT_EQ(set.status, 0) << set.out;
  c.Write("B.TXT", "b");
  ASSERT_EQ(c.Run("pkzip", {"-a", "ARC.ZIP", "B.TXT"}).status, 0);
  std::string description = Describe(c, "ARC.ZIP");
  std::string hex;
  for (unsigned char ch : art) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", ch);
    hex += two;
  }
  EXPECT_TRUE(Contains(description, "comment " + hex + "\n")) << description;
  EXPECT_EQ(c.Host("unzip -t ARC.ZIP").status, 0);
}

TEST(Pkzip, MaximumCompressionBeatsZipNineAndStoresWhatDoesNotShrink) {
  Drive c;
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i * 7919 % 10007) + " of text\n";
  c.Write("SRC/TEXT.TXT", text);
  ASSERT_EQ(c.Host("head -c 100000 /dev/urandom > SRC/NOISE.BIN").status, 0);
  ASSERT_EQ(c.Run("pkzip", {"-ex", "MAX.ZIP", "SRC\\*.*"}).status, 0);
  ASSERT_EQ(c.Host("zip -q -9 -j NINE.ZIP SRC/TEXT.TXT").status, 0);
  EXPECT_EQ(c.Host("unzip -t MAX.ZIP").status, 0);
  std::string ours = Describe(c, "MAX.ZIP");
  EXPECT_TRUE(Contains(ours, " 0 ")) << "NOISE.BIN stored: " << ours;
  auto packed_size = [&](const std::string& archive, const std::string& name) {
    return std::stoul(c.Python("import zipfile; print(zipfile.ZipFile('" + archive +
                               "').getinfo('" + name + "').compress_size)").out);
  };
  EXPECT_LT(packed_size("MAX.ZIP", "TEXT.TXT"), packed_size("NINE.ZIP", "TEXT.TXT"));
}

TEST(Pkzip, KeepsStoredNamesInCp437) {
  Drive c;
  // "é" is 0x82 in CP437, stored without the UTF-8 flag as a DOS archiver did.
  ASSERT_EQ(c.Python(R"(
import zipfile
with zipfile.ZipFile('ARC.ZIP', 'w') as z:
    z.writestr('caf_.txt', 'coffee')
data = open('ARC.ZIP', 'rb').read().replace(b'caf_.txt', b'caf\x82.txt')
open('ARC.ZIP', 'wb').write(data)
)").status, 0);
  c.Write("\xE2\x98\x83 snow.txt", "utf-8 only");  // U+2603 has no CP437 code
  c.Write("na\xC3\xAFve.txt", "cp437 has it");
  ASSERT_EQ(c.Run("pkzip", {"ARC.ZIP", "*.TXT"}).status, 0);
  std::vector<std::string> lines = Lines(Describe(c, "ARC.ZIP"));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 18), "636166822e747874 6") << "caf\\x82.txt kept";
  std::string python = c.Python(R"(
import zipfile
for i in zipfile.ZipFile('ARC.ZIP').infolist():
    print(i.filename, i.flag_bits & 0x800)
)").out;
  EXPECT_TRUE(Contains(python, "na\xC3\xAFve.txt 0\n")) << python;
  EXPECT_TRUE(Contains(python, "\xE2\x98\x83 snow.txt 2048\n")) << python;
}

TEST(Pkzip, RefusesWithoutFilesAndLeavesNoArchive) {
  Drive c;
  Ran ran = c.Run("pkzip", {"-a", "NEW.ZIP", "*.TXT"});
  EXPECT_NE(ran.status, 0);
  EXPECT_FALSE(fs::exists(c / "NEW.ZIP"));
  EXPECT_EQ(c.Run("pkzip", {"-q", "NEW.ZIP"}).status, 2) << "unknown option";
  Ran help = c.Run("pkzip", {"-h"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(Contains(help.out, "Usage"));
}

TEST(Pkzip, KilledMidWriteLeavesTheOriginalWhole) {
  Drive c;
  c.Write("A.TXT", "a");
  ASSERT_EQ(c.Run("pkzip", {"ARC.ZIP", "A.TXT"}).status, 0);
  std::string original = ReadFile(c / "ARC.ZIP");
  ASSERT_EQ(c.Host("mkdir BIG && for i in 1 2 3 4; do "
                   "head -c 50000000 /dev/urandom > BIG/R$i.BIN; done").status, 0);
  // Start a long update and kill it while libzip writes its temporary file (named after our
  // work file); had it finished first, the archive would have changed and the test fail.
  std::string command = "cd " + Quote(c.root().string()) + " && (ZIPNAV_DRIVES=" +
                        Quote("C=" + c.root().string()) + " " + ZIPNAV_BIN_DIR +
                        "/pkzip -ex ARC.ZIP 'BIG\\*.*' >/dev/null & pid=$!; "
                        "while kill -0 $pid 2>/dev/null && ! ls -a | grep -q '^\\.ARC\\.ZIP\\.pk[0-9a-f]*\\.'; do :; done; "
                        "kill -9 $pid; wait $pid; true)";
  Shell(command);
  EXPECT_EQ(ReadFile(c / "ARC.ZIP"), original);
  EXPECT_EQ(c.Host("unzip -t ARC.ZIP").status, 0);
}

}  // namespace
}  // namespace zipnav::test

namespace zipnav::test {
namespace {

// The repack of F4: everything extracted into C:\ZIPNAV.TMP, then put back at maximum
// compression from there, replacing each member; the comment and the names stay.
TEST(Pkzip, RepackThroughTheTemporaryDirectoryKeepsNamesContentsAndComment) {
  Drive c;
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "repack line " + std::to_string(i % 977) + "\n";
  c.Write("SRC/README.TXT", text);
  c.Write("SRC/docs/Manual Part 1.txt", text + text);
  c.Write("SRC/FILE_ID.DIZ", "desc");
  ASSERT_EQ(c.Host("mkdir ../FILES && zip -q -1 -r ../FILES/ARC.ZIP . && printf 'bbs \\333' | zip -qz ../FILES/ARC.ZIP", "SRC").status, 0);
  uint64_t before_size = fs::file_size(c / "FILES/ARC.ZIP");
  std::string names_before = c.Host("unzip -Z1 FILES/ARC.ZIP | sort").out;

  c.Host("mkdir ZIPNAV.TMP");
  ASSERT_EQ(c.Run("pkunzip", {"-o", "C:\\FILES\\ARC.ZIP", "\\zipnav.tmp"}, "ZIPNAV.TMP").status, 0);
  Ran repack = c.Run("pkzip", {"C:\\FILES\\ARC.ZIP", "c:*.*", "-r", "-ex"}, "ZIPNAV.TMP");
  ASSERT_EQ(repack.status, 0) << repack.out;

  EXPECT_EQ(c.Host("unzip -t FILES/ARC.ZIP").status, 0);
  EXPECT_EQ(c.Host("unzip -Z1 FILES/ARC.ZIP | sort").out, names_before);
  EXPECT_LT(fs::file_size(c / "FILES/ARC.ZIP"), before_size);
  EXPECT_EQ(c.Host("unzip -p FILES/ARC.ZIP 'docs/Manual Part 1.txt'").out, text + text);
  EXPECT_TRUE(Contains(Describe(c, "FILES/ARC.ZIP"), "comment 62627320db\n"));
}

}  // namespace
}  // namespace zipnav::test
