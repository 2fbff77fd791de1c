// pkzip: archives Info-ZIP accepts, members replaced by name whatever its case, everything
// else kept byte for byte, comments kept or set, paths under host names.
#include <gtest/gtest.h>

#include "tests/support/zip_tools.h"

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
  const std::string kept = ReadHostFile(c / "ARC.ZIP");
  Ran none = c.Run("pkzip", {"-d", "ARC.ZIP", "NOTHERE.TXT"});
  EXPECT_EQ(none.status, 1) << none.out;
  EXPECT_EQ(ReadHostFile(c / "ARC.ZIP"), kept);
}

// A file replaces the member spelt as it is, else the first case twin (which takes the file's
// spelling), as DOS would; the other twin is a member of its own and stays as it was.
TEST(Pkzip, AFileReplacesOneCaseTwinAndNeverTouchesTheOthers) {
  struct Case {
    const char* added;
    const char* names;  // after the update, in archive order
    const char* kept;   // the other twin, still "one" or "two"
    const char* kept_text;
  };
  const Case cases[] = {
      {"FILE_ID.DIZ", "file_id.diz\nx.txt\nFILE_ID.DIZ\n", "file_id.diz", "one"},
      {"file_id.diz", "file_id.diz\nx.txt\nFILE_ID.DIZ\n", "FILE_ID.DIZ", "two"},
      {"File_Id.Diz", "File_Id.Diz\nx.txt\nFILE_ID.DIZ\n", "FILE_ID.DIZ", "two"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.added);
    Drive d;
    ASSERT_EQ(d.Python(R"(
import zipfile
with zipfile.ZipFile('ARC.ZIP', 'w') as z:
    z.writestr('file_id.diz', 'one')
    z.writestr('x.txt', 'x')
    z.writestr('FILE_ID.DIZ', 'two')
)").status, 0);
    d.Write(std::string("NEW/") + c.added, "three");
    ASSERT_EQ(d.Run("pkzip", {"-a", "ARC.ZIP", std::string("C:\\NEW\\") + c.added}).status, 0);
    EXPECT_EQ(d.Host("unzip -t ARC.ZIP").status, 0);
    EXPECT_EQ(UnzipNames(d, "ARC.ZIP"), c.names);
    EXPECT_EQ(d.Host(std::string("unzip -p ARC.ZIP ") + c.added).out, "three");
    EXPECT_EQ(d.Host(std::string("unzip -p ARC.ZIP ") + c.kept).out, c.kept_text);
  }
}

// A file named with a folder below the current one is stored under that path and replaces
// the member there; a drive, a leading backslash or ".." stores the name alone, and a
// wildcard the names in its folder.
TEST(Pkzip, AFileNamedWithAFolderReplacesTheMemberOfThatPath) {
  struct Case {
    std::vector<std::string> args;
    const char* cwd;
    const char* names;     // unzip -Z1, sorted
    const char* replaced;  // the member that now holds "new"
  };
  const Case cases[] = {
      {{"D000\\F00003.TXT"}, "", "D000/F00003.TXT\nD000/SUB/F00003.TXT\nF00003.TXT\n", "D000/F00003.TXT"},
      {{"D000/F00003.TXT"}, "", "D000/F00003.TXT\nD000/SUB/F00003.TXT\nF00003.TXT\n", "D000/F00003.TXT"},
      {{"./D000/F00003.TXT", "-r"}, "", "D000/F00003.TXT\nD000/SUB/F00003.TXT\nF00003.TXT\n", "D000/F00003.TXT"},
      {{"-r", "d000\\sub\\f00003.txt"}, "", "D000/F00003.TXT\nD000/SUB/F00003.TXT\nF00003.TXT\n",
       "D000/SUB/F00003.TXT"},
      {{"D000\\SUB\\F00003.TXT"}, "", "D000/F00003.TXT\nD000/SUB/F00003.TXT\nF00003.TXT\n",
       "D000/SUB/F00003.TXT"},
      {{"SUB\\F00003.TXT"}, "D000", "D000/F00003.TXT\nD000/SUB/F00003.TXT\nF00003.TXT\nSUB/F00003.TXT\n",
       "SUB/F00003.TXT"},
      {{"C:\\D000\\F00003.TXT"}, "", "D000/F00003.TXT\nD000/SUB/F00003.TXT\nF00003.TXT\n", "F00003.TXT"},
      {{"\\D000\\F00003.TXT"}, "", "D000/F00003.TXT\nD000/SUB/F00003.TXT\nF00003.TXT\n", "F00003.TXT"},
      {{"..\\D000\\F00003.TXT"}, "D000", "D000/F00003.TXT\nD000/SUB/F00003.TXT\nF00003.TXT\n", "F00003.TXT"},
      {{"D000\\F*.TXT"}, "", "D000/F00003.TXT\nD000/SUB/F00003.TXT\nF00003.TXT\n", "F00003.TXT"},
      {{"D000\\F*.TXT", "-r"}, "", "D000/F00003.TXT\nD000/SUB/F00003.TXT\nF00003.TXT\nSUB/F00003.TXT\n",
       "F00003.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "") + " in /" + c.cwd);
    Drive d;
    d.Write("D000/F00003.TXT", "old");
    d.Write("D000/SUB/F00003.TXT", "old");
    d.Write("F00003.TXT", "old");
    ASSERT_EQ(d.Host("zip -q -r -X ARC.ZIP F00003.TXT D000/F00003.TXT D000/SUB/F00003.TXT").status, 0);
    d.Write("D000/F00003.TXT", "new");
    d.Write("D000/SUB/F00003.TXT", "new");
    std::vector<std::string> args = {"-a", "C:\\ARC.ZIP"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Ran ran = d.Run("pkzip", args, c.cwd);
    ASSERT_EQ(ran.status, 0) << ran.out;
    EXPECT_EQ(d.Host("unzip -tq ARC.ZIP").status, 0);
    EXPECT_EQ(d.Host("unzip -Z1 ARC.ZIP | sort").out, c.names);
    EXPECT_EQ(d.Host(std::string("unzip -p ARC.ZIP ") + c.replaced).out, "new");
    EXPECT_EQ(d.Host("unzip -p ARC.ZIP F00003.TXT").out, std::string(c.replaced) == "F00003.TXT" ? "new" : "old");
  }
}

// Two files that are case twins of each other each keep a member of their own.
TEST(Pkzip, CaseTwinFilesAreTwoMembers) {
  Drive d;
  d.Write("SRC/readme.txt", "lower");
  d.Write("SRC/README.TXT", "UPPER");
  ASSERT_EQ(d.Run("pkzip", {"ARC.ZIP", "SRC\\*.*"}).status, 0);
  ASSERT_EQ(d.Run("pkzip", {"ARC.ZIP", "SRC\\*.*"}).status, 0);
  EXPECT_EQ(d.Host("unzip -Z1 ARC.ZIP | sort").out, "README.TXT\nreadme.txt\n");
  EXPECT_EQ(d.Host("unzip -p ARC.ZIP readme.txt").out, "lower");
  EXPECT_EQ(d.Host("unzip -p ARC.ZIP README.TXT").out, "UPPER");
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

// However often it is repacked, a member that does not shrink stays stored at its own size,
// the report names the method used, and -ex sets the maximum-compression flags (Info-ZIP
// shows "Defl:X") where the normal level does not.
TEST(Pkzip, MaximumCompressionNeverGrowsAMemberAndSaysSo) {
  Drive c;
  ASSERT_EQ(c.Host("mkdir SRC && head -c 100000 /dev/urandom > SRC/NOISE.BIN").status, 0);
  c.Write("SRC/TEXT.TXT", std::string(5000, 't'));
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    Ran ran = c.Run("pkzip", {"-ex", "MAX.ZIP", "SRC\\*.*"});
    ASSERT_EQ(ran.status, 0) << ran.out;
    EXPECT_TRUE(Contains(ran.out, "NOISE.BIN  Storing")) << ran.out;
    EXPECT_TRUE(Contains(ran.out, "TEXT.TXT  Deflating")) << ran.out;
    const std::string listing = c.Host("unzip -v MAX.ZIP").out;
    EXPECT_TRUE(Contains(listing, "  100000  Stored   100000")) << listing;
    EXPECT_TRUE(Contains(listing, "Defl:X")) << listing;
    EXPECT_EQ(c.Host("unzip -tq MAX.ZIP").status, 0);
  }
  ASSERT_EQ(c.Run("pkzip", {"NORMAL.ZIP", "SRC\\TEXT.TXT"}).status, 0);
  EXPECT_TRUE(Contains(c.Host("unzip -v NORMAL.ZIP").out, "Defl:N"));
}

// The same for a member too big to pack in memory, which is streamed.
TEST(Pkzip, MaximumCompressionStoresABigMemberThatDoesNotShrink) {
  Drive c;
  ASSERT_EQ(c.Host("mkdir SRC && head -c 68000000 /dev/urandom > SRC/VIDEO.BIN").status, 0);
  Ran ran = c.Run("pkzip", {"-ex", "MAX.ZIP", "SRC\\VIDEO.BIN"});
  ASSERT_EQ(ran.status, 0) << ran.out;
  EXPECT_TRUE(Contains(ran.out, "VIDEO.BIN  Storing")) << ran.out;
  EXPECT_TRUE(Contains(c.Host("unzip -v MAX.ZIP").out, "68000000  Stored 68000000"));
  EXPECT_EQ(c.Host("unzip -tq MAX.ZIP").status, 0);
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
  std::string original = ReadHostFile(c / "ARC.ZIP");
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
  EXPECT_EQ(ReadHostFile(c / "ARC.ZIP"), original);
  EXPECT_EQ(c.Host("unzip -t ARC.ZIP").status, 0);
}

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

// The DOS read-only attribute (no owner write bit) is honoured even for root.
TEST(Pkzip, RefusesToUpdateAReadOnlyArchive) {
  Drive c;
  c.Write("A.TXT", "a");
  ASSERT_EQ(c.Run("pkzip", {"ARC.ZIP", "A.TXT"}).status, 0);
  fs::permissions(c / "ARC.ZIP", fs::perms::owner_read | fs::perms::group_read);
  const std::string before = ReadHostFile(c / "ARC.ZIP");
  c.Write("B.TXT", "b");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-a", "ARC.ZIP", "B.TXT"}, {"-z", "ARC.ZIP"}, {"-ex", "ARC.ZIP", "B.TXT"},
        {"-d", "ARC.ZIP", "A.TXT"}}) {
    Ran ran = c.Run("pkzip", args, "", "a comment");
    EXPECT_EQ(ran.status, 1) << args[0] << "\n" << ran.out;
    EXPECT_TRUE(Contains(ran.out, "the archive is read-only")) << ran.out;
  }
  EXPECT_EQ(ReadHostFile(c / "ARC.ZIP"), before);
}

// A file named but not found fails the command, named in the report, and nothing of the
// others is added either: a failure always leaves the archive as it was.
TEST(Pkzip, AFileNamedButNotFoundFailsTheWholeCommand) {
  Drive c;
  c.Write("A.TXT", "a");
  c.Write("B.TXT", "b");
  ASSERT_EQ(c.Run("pkzip", {"ARC.ZIP", "A.TXT"}).status, 0);
  const std::string before = ReadHostFile(c / "ARC.ZIP");
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"ARC.ZIP", "B.TXT", "MISSING.TXT"}, "No files match MISSING.TXT"},
      {{"ARC.ZIP", "NONE\\*.TXT", "B.TXT"}, "Directory not found: NONE\\*.TXT"},
      {{"-z", "ARC.ZIP", "MISSING.TXT"}, "No files match MISSING.TXT"},
  };
  for (const auto& [args, said] : cases) {
    Ran ran = c.Run("pkzip", args, "", "a comment");
    EXPECT_EQ(ran.status, 1) << ran.out;
    EXPECT_TRUE(Contains(ran.out, said)) << ran.out;
    EXPECT_TRUE(Contains(ran.out, "left as it was")) << ran.out;
    EXPECT_EQ(ReadHostFile(c / "ARC.ZIP"), before);
  }
  Ran created = c.Run("pkzip", {"NEW.ZIP", "A.TXT", "MISSING.TXT"});
  EXPECT_EQ(created.status, 1) << created.out;
  EXPECT_FALSE(fs::exists(c / "NEW.ZIP"));
}

// libzip is loaded when it is first needed: a machine where it cannot be loaded gets the
// reason in the report and an archive left as it was.
// Work files left by a run that was killed are removed by the next run on the same archive;
// those of a run still going, and the user's own files, stay.
TEST(Pkzip, RemovesTheWorkFilesOfARunThatNoLongerRuns) {
  Drive c;
  c.Write("A.TXT", "a");
  ASSERT_EQ(c.Run("pkzip", {"ARC.ZIP", "A.TXT"}).status, 0);
  char live[16];
  std::snprintf(live, sizeof live, "%08x", static_cast<unsigned>(getpid()));
  const std::string dead = "7ffffff0";  // above any process id the kernel hands out
  for (const std::string& name : {".ARC.ZIP.pk" + dead, ".ARC.ZIP.pk" + dead + ".Ab12Cd",
                                  ".ARC.ZIP.pk" + std::string(live), std::string(".ARC.ZIP.notes"),
                                  ".OTHER.ZIP.pk" + dead})
    c.Write(name, "left");
  c.Write("B.TXT", "b");
  ASSERT_EQ(c.Run("pkzip", {"ARC.ZIP", "B.TXT"}).status, 0);
  EXPECT_FALSE(fs::exists(c / (".ARC.ZIP.pk" + dead)));
  EXPECT_FALSE(fs::exists(c / (".ARC.ZIP.pk" + dead + ".Ab12Cd")));
  EXPECT_TRUE(fs::exists(c / (".ARC.ZIP.pk" + std::string(live))));
  EXPECT_TRUE(fs::exists(c / ".ARC.ZIP.notes"));
  EXPECT_TRUE(fs::exists(c / (".OTHER.ZIP.pk" + dead)));
}

// Without libzip (a file by its name that is no library) a command fails as for any other
// error: said so, exit code 1, and the folder as it was, no work file left beside the archive.
TEST(Pkzip, WithoutLibzipACommandFailsAndLeavesTheFolderAsItWas) {
  const std::vector<std::string> commands = {
      "-a ARC.ZIP B.TXT",  // onto an archive
      "-a NEW.ZIP B.TXT",  // a new one
      "-d ARC.ZIP A.TXT",
  };
  for (const std::string& command : commands) {
    Drive c;
    c.Write("FILES/A.TXT", "first");
    ASSERT_EQ(c.Run("pkzip", {"ARC.ZIP", "A.TXT"}, "FILES").status, 0);
    c.Write("FILES/B.TXT", "second");
    c.Write("LIBS/libzip.so.4", "not a library");
    auto folder = [&] {
      std::string listing;
      for (const auto& entry : fs::directory_iterator(c / "FILES"))
        listing += entry.path().filename().string() + "=" + ReadHostFile(entry.path()) + "\n";
      return listing;
    };
    const std::string before = folder();
    const Ran ran = c.Host("LD_LIBRARY_PATH=../LIBS ZIPNAV_DRIVES=" + Quote("C=" + c.root().string()) +
                           " " + ZIPNAV_BIN_DIR + "/pkzip " + command, "FILES");
    EXPECT_EQ(ran.status, 1) << command << "\n" << ran.out;
    EXPECT_TRUE(Contains(ran.out, "cannot load libzip.so.4: ")) << command << "\n" << ran.out;
    EXPECT_EQ(folder(), before) << command;
  }
}

}  // namespace
}  // namespace zipnav::test
