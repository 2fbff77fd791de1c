// A sysop's session with the real binary in a pseudo-terminal, checked on the screen and
// then on the disk by Info-ZIP: a damaged upload tested, its report read, repaired and
// replaced; then the exit, which leaves no work file behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/support/headless.h"
#include "tests/support/shell.h"

namespace zipnav::e2e {
namespace {

namespace fs = std::filesystem;

std::string Shell(const std::string& command) { return test::RunShell(command).out; }

// UPLOAD.ZIP with three stored members, one byte of the first member's data flipped: every
// header is whole, only that member's CRC fails.
void MakeCrcDamagedZip(const fs::path& dir) {
  const std::string names[] = {"FILE_ID.DIZ", "README.TXT", "DATA.DAT"};
  for (const std::string& name : names) std::ofstream(dir / name) << name << " holds this text\r\n";
  ASSERT_EQ(std::system(("cd '" + dir.string() + "' && zip -q -X -0 UPLOAD.ZIP FILE_ID.DIZ README.TXT DATA.DAT")
                            .c_str()),
            0);
  for (const std::string& name : names) fs::remove(dir / name);
  std::fstream zip(dir / "UPLOAD.ZIP", std::ios::in | std::ios::out | std::ios::binary);
  const std::streamoff data_at = 30 + static_cast<std::streamoff>(names[0].size());
  zip.seekg(data_at);
  const char byte = static_cast<char>(zip.get() ^ 0xFF);
  zip.seekp(data_at);
  zip.put(byte);
}

TEST(SysopSession, ADamagedUploadIsTestedRepairedAndReplacedThenTheExitTidiesUp) {
  test::TempDir drive;
  ASSERT_TRUE(test::SeedBuiltDriveC(drive.path()));
  const fs::path files = drive.path() / "FILES";
  fs::create_directories(files);
  MakeCrcDamagedZip(files);
  const fs::path upload = files / "UPLOAD.ZIP";
  ASSERT_NE(Shell("unzip -t '" + upload.string() + "'").find("bad CRC"), std::string::npos);

  PtyTerminal term(Options{{BinPath("zipnav"), "-n"},
                           {{"ZIPNAV_DRIVES", "C=" + drive.path().string()}, {"ZIPNAV_SOUND", "off"}},
                           files.string()});
  ASSERT_TRUE(term.WaitForText("upload.zip")) << term.ScreenText();
  const auto step = [&](const std::string& keys, const std::string& then) {
    term.Send(keys);
    ASSERT_TRUE(term.WaitForText(then)) << "waiting for " << then << "\n" << term.ScreenText();
  };
  step(Encode(Terminal::kXterm, Key::kF2), "View Error report (y/n)?");
  step("y", "FILE_ID.DIZ (bad CRC)");  // the test report, in the viewer
  step(Encode(Terminal::kXterm, Key::kEsc), "Attempt to fix the ZIP (y/n) ?");
  step("y", "View ZIP FIX Report (y/n) ?");
  step("y", "2 member(s) recovered");
  step(Encode(Terminal::kXterm, Key::kEsc), "All Done...Good Luck!!");
  step("x", "Keyboard Reference.");
  term.Send(Encode(Terminal::kXterm, Key::kEsc));
  ASSERT_TRUE(term.WaitForText("Are You Sure (Y/N) ?")) << term.ScreenText();
  term.Send("y");
  ASSERT_EQ(term.WaitExit(), 0);

  // The repaired archive took the damaged one's place: Info-ZIP finds it whole, with the two
  // intact members.
  const std::string report = Shell("unzip -t '" + upload.string() + "'");
  EXPECT_NE(report.find("No errors detected"), std::string::npos) << report;
  EXPECT_NE(report.find("README.TXT"), std::string::npos) << report;
  EXPECT_NE(report.find("DATA.DAT"), std::string::npos) << report;
  EXPECT_EQ(Shell("unzip -p '" + upload.string() + "' README.TXT"), "README.TXT holds this text\r\n");
  // Nothing of the session is left on drive C: no work file, repaired copy or temporary
  // directory.
  EXPECT_FALSE(fs::exists(drive.path() / "FILE_ID.DIZ"));
  EXPECT_FALSE(fs::exists(drive.path() / "DOS" / "PKFIXED.ZIP"));
  EXPECT_FALSE(fs::exists(drive.path() / "ZIPNAV.TMP"));
}

}  // namespace
}  // namespace zipnav::e2e
