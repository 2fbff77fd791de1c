// The real binary in a pseudo-terminal on an upload holding case twins: F4 refuses it with
// the reason and leaves it byte for byte (Info-ZIP still lists both twins); F4 on a tidy
// archive beside it repacks that one; nothing of either run is left on drive C.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/support/headless.h"
#include "tests/support/shell.h"

namespace zipnav::e2e {
namespace {

namespace fs = std::filesystem;

TEST(TwinsRepack, F4RefusesCaseTwinsByNameAndRepacksTheTidyArchive) {
  test::TempDir drive;
  ASSERT_TRUE(test::SeedBuiltDriveC(drive.path()));
  const fs::path files = drive.path() / "FILES";
  fs::create_directories(files / "SRC");
  ASSERT_EQ(test::RunShell("python3 -c \"import zipfile\n"
                           "z = zipfile.ZipFile('A_TWINS.ZIP', 'w', zipfile.ZIP_DEFLATED)\n"
                           "z.writestr('readme.txt', 'lower ' * 200)\n"
                           "z.writestr('README.TXT', 'UPPER ' * 200)\n"
                           "z.close()\"", files).status, 0);
  ASSERT_EQ(test::RunShell("cd SRC && for i in 1 2 3; do seq 1 3000 > F$i.TXT; done && "
                           "zip -q -1 ../B_TIDY.ZIP *.TXT && cd .. && rm -r SRC", files).status, 0);
  const std::string twins = test::ReadHostFile(files / "A_TWINS.ZIP");
  const auto tidy_size = fs::file_size(files / "B_TIDY.ZIP");

  PtyTerminal term(Options{{BinPath("zipnav"), "-n"},
                           {{"ZIPNAV_DRIVES", "C=" + drive.path().string()}, {"ZIPNAV_SOUND", "off"}},
                           files.string()});
  ASSERT_TRUE(term.WaitForText("a_twins.zip")) << term.ScreenText();
  const auto step = [&](const std::string& keys, const std::string& then) {
    term.Send(keys);
    ASSERT_TRUE(term.WaitForText(then)) << "waiting for " << then << "\n" << term.ScreenText();
  };
  // The highlight starts on the first file, the twins.
  // A key that closes the last popup: the next one is sent only once it is gone, since keys
  // typed while a tool runs are dropped.
  const auto close = [&](const std::string& shown) {
    term.Send("x");
    ASSERT_TRUE(term.WaitFor([&] { return !term.Contains(shown); })) << term.ScreenText();
  };
  step(Encode(Terminal::kXterm, Key::kF4), "Names differ only in case - left as it was");
  step("x", "Press ANY KEY to Continue");
  close("Press ANY KEY to Continue");
  step(Encode(Terminal::kXterm, Key::kDown), "b_tidy.zip");
  step(Encode(Terminal::kXterm, Key::kF4), "Press ANY KEY to Continue");
  EXPECT_EQ(term.ScreenText().find("ERROR!"), std::string::npos) << term.ScreenText();
  close("Press ANY KEY to Continue");
  term.Send(Encode(Terminal::kXterm, Key::kEsc));
  ASSERT_TRUE(term.WaitForText("Are You Sure (Y/N) ?")) << term.ScreenText();
  term.Send("y");
  ASSERT_EQ(term.WaitExit(), 0);

  EXPECT_EQ(test::ReadHostFile(files / "A_TWINS.ZIP"), twins);
  EXPECT_EQ(test::RunShell("unzip -Z1 A_TWINS.ZIP", files).out, "readme.txt\nREADME.TXT\n");
  EXPECT_EQ(test::RunShell("unzip -tq B_TIDY.ZIP", files).status, 0);
  EXPECT_LT(fs::file_size(files / "B_TIDY.ZIP"), tidy_size);
  EXPECT_FALSE(fs::exists(drive.path() / "ZIPNAV.$$$"));
  EXPECT_FALSE(fs::exists(drive.path() / "ZIPNAV.TMP"));
}

}  // namespace
}  // namespace zipnav::e2e
