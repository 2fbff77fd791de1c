// F3 with the real binary in a pseudo-terminal on an archive of a few thousand members: the
// first page, then Ctrl+PgDn to the listing's last line, then Esc; the work file left holds
// the listing byte for byte as PKUNZIP writes it on its own. On a small archive the viewer
// comes without the "Loading" popup, which only a slow listing shows; an Esc pressed while
// it loads leaves F3.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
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

// A seeded drive C with C:\FILES\A.ZIP (a few members) and the program on it in a pty,
// showing its main screen; with slow, PKUNZIP waits at C:\GATE, a FIFO, until Release.
struct SmallListing {
  explicit SmallListing(bool slow) {
    const dos::Result<void> seeded =
        dos::SeedDriveC(drive.path(), ZIPNAV_BIN_DIR, std::string(ZIPNAV_SOURCE_DIR) + "/data");
    EXPECT_TRUE(seeded) << seeded.message();
    fs::create_directories(drive.path() / "FILES");
    const std::string make_zip =
        "python3 -c \"import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
        "    for name in ('FILE_ID.DIZ', 'README.TXT', 'PROG.EXE'): z.writestr(name, name)\n\" " +
        (drive.path() / "FILES" / "A.ZIP").string();
    EXPECT_EQ(std::system(make_zip.c_str()), 0);
    if (slow) {
      const fs::path gate_path = drive.path() / "GATE";
      EXPECT_EQ(mkfifo(gate_path.c_str(), 0600), 0);
      gate = open(gate_path.c_str(), O_RDWR | O_CLOEXEC);  // read and write: never blocks
      const fs::path tool = drive.path() / "DOS" / "PKUNZIP.EXE";
      fs::remove(tool);
      std::ofstream(tool) << "#!/bin/sh\necho $$ > '" << (drive.path() / "TOOL.PID").string()
                          << "'\nread go < '" << gate_path.string() << "'\nexec '"
                          << BinPath("pkunzip") << "' \"$@\"\n";
      fs::permissions(tool, fs::perms::owner_all);
    }
    term = std::make_unique<PtyTerminal>(
        Options{{BinPath("zipnav"), "-n"},
                {{"ZIPNAV_DRIVES", "C=" + drive.path().string()}, {"ZIPNAV_SOUND", "off"}},
                (drive.path() / "FILES").string()});
    EXPECT_TRUE(term->WaitForText("a.zip")) << term->ScreenText();
    term->Drain();
  }
  ~SmallListing() {
    if (gate >= 0) close(gate);
  }
  // PKUNZIP goes on, if it still runs.
  void Release() const { EXPECT_EQ(write(gate, "go\n", 3), 3); }
  // Whether a corner of a popup frame shows around the screen's middle, where the "Loading"
  // popup's effects draw their boxes.
  bool PopupBoxShown() const {
    for (int row = 11; row <= 17; ++row)
      for (int col = 20; col <= 60; ++col) {
        const char32_t ch = term->Cell(col, row).ch;
        if (ch == U'\u2552' || ch == U'\u2555' || ch == U'\u2558' || ch == U'\u255B') return true;
      }
    return false;
  }
  test::TempDir drive;
  int gate = -1;
  std::unique_ptr<PtyTerminal> term;
};

TEST(ListArchiveE2e, OnlyASlowListingShowsTheLoadingPopup) {
  for (const bool slow : {false, true}) {
    SCOPED_TRACE(slow ? "a slow listing" : "a listing at once");
    SmallListing s(slow);
    ASSERT_FALSE(s.PopupBoxShown()) << s.term->ScreenText();
    s.term->Send(Encode(Terminal::kXterm, Key::kF3));
    bool popup = false;
    ASSERT_TRUE(s.term->WaitFor([&] {
      if (!popup && s.PopupBoxShown()) {
        popup = true;
        if (slow) s.Release();
      }
      return s.term->Contains("README.TXT") && s.term->RowText(1).find("file_id.diz") != std::string::npos;
    })) << s.term->ScreenText();
    EXPECT_EQ(popup, slow);
  }
}

TEST(ListArchiveE2e, AnEscPressedWhileTheListingLoadsLeavesF3) {
  SmallListing s(true);
  // The free space on the last row is the shared disk's, which others change meanwhile.
  auto panel = [&] {
    std::string rows;
    for (int row = 1; row < 25; ++row) rows += s.term->RowText(row) + "\n";
    return rows;
  };
  const std::string main_screen = panel();
  s.term->Send(Encode(Terminal::kXterm, Key::kF3));
  ASSERT_TRUE(s.term->WaitFor([&] { return s.PopupBoxShown(); })) << s.term->ScreenText();
  s.term->Send(Encode(Terminal::kXterm, Key::kEsc));
  ASSERT_TRUE(s.term->WaitFor([&] { return !s.PopupBoxShown(); })) << s.term->ScreenText();
  // PKUNZIP, held at the gate, ends only if it is stopped. Its pid is there unless it was
  // stopped before its first line.
  std::ifstream pid_file(s.drive.path() / "TOOL.PID");
  if (pid_t pid = 0; pid_file >> pid) {
    EXPECT_TRUE(test::StopsWithin(pid, std::chrono::seconds(60)));
  }
  s.Release();
  // No part of a listing is left once the program has seen its tool end.
  EXPECT_TRUE(s.term->WaitFor([&] { return !fs::exists(s.drive.path() / "FILE_ID.DIZ"); }));
  EXPECT_TRUE(s.term->WaitFor([&] { return panel() == main_screen; })) << s.term->ScreenText();
}

}  // namespace
}  // namespace zipnav::e2e
