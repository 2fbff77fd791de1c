// Verdicts that must not hide a loss or call the unknown damaged. Sound members that
// extraction on DOS puts in one file (names that differ only in case, a Unicode path field
// naming a member onto another) in every format: each tool's test names both in a warning,
// and zipnav-process calls the archive "warning", neither clean nor damaged; an independent
// reader lists both members, so the fixture holds them. Members in a method the tools do not
// decode, or behind a password, "cannot verify".
#include <gtest/gtest.h>

#include "tests/support/headless.h"
#include "tests/support/shell.h"

namespace zipnav {
namespace {

namespace fs = std::filesystem;
using test::Contains;
using test::RunShell;
using test::ShellQuote;

struct Case {
  const char* archive;
  const char* tool;             // with its test command
  std::vector<std::string> names;  // what its warning names
  const char* reader;           // an independent lister, run on the archive
  std::vector<std::string> listed;  // what it lists
};

const Case kCases[] = {
    {"CASE.ZIP", "pkunzip -t", {"FILE_ID.DIZ (member 1) and FILE_ID.DIZ (member 2)"}, "unzip -l",
     {"file_id.diz", "FILE_ID.DIZ"}},
    {"UPATH.ZIP", "pkunzip -t", {"A.TXT (member 1) and A.TXT (member 2, stored as B.TXT)"}, "unzip -l",
     {"A.TXT", "A.TXT"}},
    {"FOLDER.ZIP", "pkunzip -t", {"DOCS (member 1) and DOCS/X.TXT (member 2)"}, "unzip -l",
     {"Docs", "docs/x.txt"}},
    {"CASE.LZH", "lha t", {"A.TXT and a.txt"}, "7z l", {"A.TXT", "a.txt"}},
    {"CASE.ARJ", "arj t", {"A.TXT and a.txt"}, "arj l", {"A.TXT", "a.txt"}},
    {"CASE.ARC", "arc t", {"A.TXT and a.txt"}, "arc l", {"A.TXT", "a.txt"}},
};

class NameClash : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("userc/DOS/ZIPNAV.SYS", " Checked\r\n");
    dir_.Write("userc/DOS/ZIPNAV.GRP", "");
    fs::create_directories(area());
    fs::create_directories(dir_.path() / "unknown");
    fs::copy_file(fs::path(ZIPNAV_FIXTURES_DIR) / "arj/GARBLED.ARJ", dir_.path() / "unknown/GARBLED.ARJ");
    dir_.Write("src/A.TXT", "upper");
    dir_.Write("src/a.txt", "lower");
    const test::ShellRun made = RunShell(R"(python3 - <<'PY'
import struct, sys, zipfile, zlib
sys.path.insert(0, ')" + std::string(ZIPNAV_SOURCE_DIR) + R"(/tests/support')
from lzh import level1
with zipfile.ZipFile('area/CASE.ZIP', 'w') as z:
    z.writestr('file_id.diz', 'lower')
    z.writestr('FILE_ID.DIZ', 'upper')
with zipfile.ZipFile('area/UPATH.ZIP', 'w') as z:
    z.writestr('A.TXT', 'first')
    named = zipfile.ZipInfo('B.TXT')
    # Info-ZIP's Unicode path field: version, CRC-32 of the stored name, the name it means.
    field = b'\x01' + struct.pack('<I', zlib.crc32(b'B.TXT')) + b'A.TXT'
    named.extra = struct.pack('<HH', 0x7075, len(field)) + field
    z.writestr(named, 'second')
with zipfile.ZipFile('area/FOLDER.ZIP', 'w') as z:
    z.writestr('Docs', 'a file')
    z.writestr('docs/x.txt', 'in a folder of the same name')
with open('area/CASE.LZH', 'wb') as f:
    f.write(level1(b'A.TXT', b'upper', os_id=b'U') + level1(b'a.txt', b'lower', os_id=b'U') + b'\0')
for method in (b'-lh2-', b'-lh3-'):
    with open('unknown/' + method.decode().strip('-').upper() + '.LZH', 'wb') as f:
        f.write(level1(b'SOUND.TXT', b'packed bytes', method=method) + b'\0')
PY
cd src && arj a -y ../area/CASE.ARJ A.TXT a.txt >/dev/null && arc a ../area/CASE.ARC A.TXT a.txt >/dev/null)",
                                         dir_.path());
    ASSERT_EQ(made.status, 0) << made.out;
  }

  fs::path area() const { return dir_.path() / "area"; }
  std::string Env() const {
    return "ZIPNAV_DRIVES=" + ShellQuote("C=" + area().string()) + " TMPDIR=" + ShellQuote(dir_.path().string()) +
           " ";
  }

  test::TempDir dir_;
};

TEST_F(NameClash, EachToolsTestNamesBothAndNoneCallsTheArchiveClean) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.archive);
    const test::ShellRun listed = RunShell("cd " + ShellQuote(area().string()) + " && " + c.reader + " " + c.archive);
    for (const std::string& name : c.listed) EXPECT_TRUE(Contains(listed.out, name)) << listed.out;
    const std::string tool = c.tool;
    const test::ShellRun tested =
        RunShell("cd " + ShellQuote(area().string()) + " && " + Env() + ZIPNAV_BIN_DIR + "/" +
                 tool.substr(0, tool.find(' ')) + tool.substr(tool.find(' ')) + " " + c.archive);
    EXPECT_NE(tested.status, 0) << tested.out;
    for (const std::string& names : c.names)
      EXPECT_TRUE(Contains(tested.out, "warning: name clash on DOS: " + names)) << tested.out;
    EXPECT_FALSE(Contains(tested.out, "all OK")) << tested.out;
    EXPECT_FALSE(Contains(tested.out, "error")) << tested.out;
  }
}

TEST_F(NameClash, ZipnavProcessCallsEveryFormatAWarning) {
  const test::ShellRun run = RunShell(Env() + ShellQuote(std::string(ZIPNAV_BIN_DIR) + "/zipnav-process") +
                                      " --test " + ShellQuote(area().string()) + " 2>/dev/null");
  for (const Case& c : kCases)
    EXPECT_TRUE(Contains(run.out, (area() / c.archive).string() + ": warning\n")) << c.archive << "\n" << run.out;
}

// Extracted, the later twin would replace the earlier file or be lost: each tool skips it
// and fails, so no conversion makes a ZIP that lacks it.
TEST_F(NameClash, ExtractionSkipsTheLaterTwinAndNoConversionLosesIt) {
  const fs::path convert = dir_.path() / "convert";
  fs::create_directories(convert);
  for (const auto& [archive, tool, copy] : {std::tuple{"CASE.LZH", "lha", "L.LZH"}, {"CASE.ARJ", "arj", "J.ARJ"},
                                            {"CASE.ARC", "arc", "C.ARC"}}) {
    SCOPED_TRACE(archive);
    fs::copy_file(area() / archive, convert / copy);
    const fs::path out = dir_.path() / "out" / tool;
    fs::create_directories(out);
    const test::ShellRun extracted = RunShell("cd " + ShellQuote(out.string()) + " && " + Env() + ZIPNAV_BIN_DIR +
                                              "/" + tool + " x C:\\" + archive);
    EXPECT_NE(extracted.status, 0) << extracted.out;
    EXPECT_TRUE(Contains(extracted.out, "a.txt                    name clash on DOS with A.TXT")) << extracted.out;
    EXPECT_EQ(test::ReadHostFile(out / "A.TXT"), "upper");
  }
  const test::ShellRun run = RunShell(Env() + ShellQuote(std::string(ZIPNAV_BIN_DIR) + "/zipnav-process") +
                                      " --convert --delete-source " + ShellQuote(convert.string()) + " 2>/dev/null");
  EXPECT_EQ(run.status, 1) << run.out;
  for (const char* name : {"L.LZH", "J.ARJ", "C.ARC"}) EXPECT_TRUE(fs::exists(convert / name)) << run.out;
  for (const char* name : {"L.ZIP", "J.ZIP", "C.ZIP"}) EXPECT_FALSE(fs::exists(convert / name)) << run.out;
}

TEST_F(NameClash, WhatNoToolDecodesCannotBeVerifiedAndIsNotDamaged) {
  const fs::path unknown = dir_.path() / "unknown";
  for (const auto& [archive, tool] : {std::pair{"LH2.LZH", "lha"}, {"LH3.LZH", "lha"}, {"GARBLED.ARJ", "arj"}}) {
    const test::ShellRun tested = RunShell("cd " + ShellQuote(unknown.string()) + " && " + Env() + ZIPNAV_BIN_DIR +
                                           "/" + tool + " t " + archive);
    EXPECT_TRUE(Contains(tested.out, "could not be checked")) << tested.out;
    EXPECT_FALSE(Contains(tested.out, "error")) << tested.out;
  }
  const test::ShellRun run = RunShell(Env() + ShellQuote(std::string(ZIPNAV_BIN_DIR) + "/zipnav-process") +
                                      " --test " + ShellQuote(unknown.string()) + " 2>/dev/null");
  EXPECT_EQ(run.status, 0) << run.out;
  for (const char* archive : {"LH2.LZH", "LH3.LZH", "GARBLED.ARJ"})
    EXPECT_TRUE(Contains(run.out, (unknown / archive).string() + ": cannot verify\n")) << archive << "\n" << run.out;
}

}  // namespace
}  // namespace zipnav
