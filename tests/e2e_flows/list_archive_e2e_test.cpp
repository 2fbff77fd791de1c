// F3 with the real binary in a pseudo-terminal on an archive of a few thousand members: the
// first page, then Ctrl+PgDn to the listing's last line, then Esc; the work file left holds
// the listing byte for byte as PKUNZIP writes it on its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/dos/seed.h"
#include "tests/e2e/harness.h"
#include "tests/support/headless.h"
#include "tests/support/shell.h"

namespace zipnav::e2e {
namespace {

namespace fs = std::filesystem;

TEST(ListArchiveE2e, TheListingShowsWholeAndStaysInTheWorkFile) {
  test::TempDir drive;
  const dos::Result<void> seeded =
      dos::SeedDriveC(drive.path(), ZIPNAV_BIN_DIR, std::string(ZIPNAV_SOURCE_DIR) + "/data");
  ASSERT_TRUE(seeded) << seeded.message();
  const fs::path files = drive.path() / "FILES";
  fs::create_directories(files);
  const std::string make_zip =
      "python3 -c \"import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    for i in range(3000):\n"
      "        z.writestr(zipfile.ZipInfo('F%05d.TXT' % i, (2020, 1, 2, 3, 4, 6)), 'x' * i)\n\" " +
      (files / "MANY.ZIP").string();
  ASSERT_EQ(std::system(make_zip.c_str()), 0);
  const test::ShellRun alone = test::RunShell(
      "ZIPNAV_DRIVES='C=" + drive.path().string() + "' " + BinPath("pkunzip") +
      " -c -v 'C:\\FILES\\MANY.ZIP'");
  ASSERT_EQ(alone.status, 0);

  PtyTerminal term(Options{{BinPath("zipnav"), "-n"},
                           {{"ZIPNAV_DRIVES", "C=" + drive.path().string()}, {"ZIPNAV_SOUND", "off"}},
                           files.string()});
  ASSERT_TRUE(term.WaitForText("many.zip")) << term.ScreenText();
  term.Send(Encode(Terminal::kXterm, Key::kF3));
  ASSERT_TRUE(term.WaitForText("F00000.TXT")) << term.ScreenText();
  ASSERT_TRUE(term.WaitFor([&] { return term.RowText(1).find("Line 1 ") != std::string::npos; }));
  term.Send(Encode(Terminal::kXterm, Key::kPgDn, kCtrl));
  ASSERT_TRUE(term.WaitForText("F02999.TXT")) << term.ScreenText();
  // The listing's own last line is the viewer's.
  const std::string last_line = alone.out.substr(alone.out.rfind('\n', alone.out.size() - 2) + 1);
  EXPECT_NE(term.RowText(23).find(last_line.substr(0, last_line.find_last_not_of(" \r\n") + 1)),
            std::string::npos)
      << term.ScreenText();
  term.Send(Encode(Terminal::kXterm, Key::kEsc));
  ASSERT_TRUE(term.WaitFor([&] { return term.RowText(1).find("file_id.diz") == std::string::npos; }))
      << term.ScreenText();
  term.Drain();
  EXPECT_EQ(test::ReadHostFile(drive.path() / "FILE_ID.DIZ"), alone.out);
}

}  // namespace
}  // namespace zipnav::e2e
