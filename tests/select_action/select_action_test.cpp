// Enter on a file in the whole program on the headless platform, with the real tools:
// converting LHA/LZH archives to ZIP, refusing ARC and ARJ, running a program, and what
// Enter on a drive entry does.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/diz/tool_session.h"

namespace zipnav::test {
namespace {

using namespace key;
using Keys = std::vector<uint16_t>;

const uint16_t kYes = BiosCodeOfChar('y'), kNo = BiosCodeOfChar('n');

// A fresh program over C:\BBS holding the given fixture as name, run through the keys.
std::unique_ptr<ToolSession> Over(const std::string& fixture, const std::string& name, const Keys& keys) {
  auto s = std::make_unique<ToolSession>();
  fs::copy_file(fs::path(ZIPNAV_FIXTURES_DIR) / fixture, s->bbs() / name);
  for (uint16_t key : keys) s->Press({key});
  s->RunToWait();
  return s;
}

// Joins the two full rows where the conversion questions and results appear, so a find does not
// depend on which of them holds the text.
std::string Popup(const Screen& screen) {
  return RowText(screen, 13) + "\n" + RowText(screen, 14);
}

// The ZIP's files (upper-cased names, dates, sizes) against the LZH extracted by 7-Zip into
// REF.
void ExpectSameFilesAndDates(ToolSession& s, const std::string& zip) {
  // Both sides are brought to a form that can match: names in upper case with forward slashes,
  // directories left out, and seconds rounded down to even because a ZIP date counts in steps of
  // two, so 07:08:11 on disk compares as 07:08:10. The length check keeps two empty lists from
  // passing as equal.
  const std::string result = s.Python(
      "import os, time, zipfile\n"
      "z = zipfile.ZipFile('" + zip + "')\n"
      "zipped = sorted((i.filename.upper(), i.date_time, i.file_size) for i in z.infolist() if not i.is_dir())\n"
      "ref = []\n"
      "for root, dirs, files in os.walk('REF'):\n"
      "  for f in files:\n"
      "    p = os.path.join(root, f)\n"
      "    t = time.localtime(os.path.getmtime(p))\n"
      "    ref.append((os.path.relpath(p, 'REF').replace(os.sep, '/').upper(),\n"
      "                (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec - t.tm_sec % 2),\n"
      "                os.path.getsize(p)))\n"
      "print(zipped == sorted(ref) and len(ref) > 0)\nprint(zipped)\nprint(sorted(ref))\n");
  EXPECT_EQ(result.substr(0, 5), "True\n") << result;
}

// A run stops when its keys are used up, so the script is cut at different lengths to look at each
// stage: two keys end at the delete question, a third answers it. Each stage gets a fresh program
// and a fresh copy of the fixture.
TEST(LhaConversion, MakesAZipThatTestsWholeWithTheSameFilesAndDates) {
  for (const std::string fixture :
       {"lzh/lha213_subdir.lzh", "lzh/lha213_lh5.lzh", "lzh_made/lh5_level1.lzh"}) {
    SCOPED_TRACE(fixture);
    const auto asked = Over(fixture, "OLD.LZH", {kEnter, kYes});
    EXPECT_NE(Popup(asked->screen()).find("Delete Source File (y/n) ?"), std::string::npos)
        << ScreenText(asked->screen());
    EXPECT_NE(RowText(asked->screen(), 13).find("Conversion Complete"), std::string::npos);

    // Answering no keeps the source, which the reference extraction below still needs.
    const auto kept = Over(fixture, "OLD.LZH", {kEnter, kYes, kNo});
    ToolSession& s = *kept;
    ASSERT_EQ(s.Host("7z x -oREF OLD.LZH").status, 0);
    const ShellResult tested = s.Host("unzip -t OLD.ZIP");
    EXPECT_EQ(tested.status, 0) << tested.out;
    ExpectSameFilesAndDates(s, "OLD.ZIP");
    EXPECT_TRUE(fs::exists(s.bbs() / "OLD.LZH"));
    EXPECT_FALSE(s.Exists("C:\\ZIPNAV.TMP"));
    EXPECT_FALSE(s.Exists("C:\\FILE_ID.DIZ"));
    // The panel has read the directory again, the highlight on the new archive.
    EXPECT_NE(ScreenText(s.screen()).find("old.zip"), std::string::npos) << ScreenText(s.screen());
    // The highlight is found by its attribute in column 7. With no such cell the string stays
    // empty and the check fails; with several, the lowest row wins.
    std::string highlighted;
    for (int row = 4; row <= 22; ++row)
      if (s.screen().At(7, row).attr == 0x7A) highlighted = RowText(s.screen(), row, 7, 7);
    EXPECT_EQ(highlighted, "old.zip");

    const auto deleted = Over(fixture, "OLD.LZH", {kEnter, kYes, kYes});
    EXPECT_FALSE(fs::exists(deleted->bbs() / "OLD.LZH"));
    EXPECT_EQ(deleted->Host("unzip -t OLD.ZIP").status, 0);
  }
}

// The ZIP takes the source's name with a new extension, so OLD.LHA meets the OLD.ZIP already
// there. That file is plain text, read back afterwards to show that it was not overwritten.
TEST(LhaConversion, AnExistingZipIsNamedAndNothingIsConverted) {
  auto s = std::make_unique<ToolSession>();
  fs::copy_file(fs::path(ZIPNAV_FIXTURES_DIR) / "lzh/lha213_lh5.lzh", s->bbs() / "OLD.LHA");
  WriteFile(s->bbs() / "OLD.ZIP", "the user's own");
  s->Press({kEnter, kYes});
  s->RunToWait();
  EXPECT_EQ(RowText(s->screen(), 13, 36, 8), "WARNING!") << ScreenText(s->screen());
  EXPECT_EQ(RowText(s->screen(), 14, 26, 24), " OLD.ZIP Already Exists!");
  // At takes the column first and then the row, the reverse of RowText: this is column 26 of row
  // 14, the first cell of the message checked above.
  EXPECT_EQ(s->screen().At(26, 14).attr, 0x4F);
  EXPECT_EQ(ReadHostFile(s->bbs() / "OLD.ZIP"), "the user's own");
  EXPECT_FALSE(s->Exists("C:\\ZIPNAV.TMP"));
}

TEST(LhaConversion, AConversionThatLostAMemberNeverOffersToDeleteTheSource) {
  // One member's data is damaged: LHA extracts the others, and PKZIP would pack those
  // into an archive that tests whole.
  for (const std::string fixture : {"lzh_made/damaged_data.lzh", "lzh_made/cut_in_header.lzh"}) {
    SCOPED_TRACE(fixture);
    const auto s = Over(fixture, "OLD.LZH", {kEnter, kYes});
    EXPECT_NE(RowText(s->screen(), 13).find("Conversion Failed"), std::string::npos)
        << ScreenText(s->screen());
    EXPECT_EQ(RowText(s->screen(), 14, 26, 28), " ZIP Not Whole, Source Kept!");
    EXPECT_EQ(s->screen().At(26, 14).attr, 0x4F);

    // Two more yes keys follow the failure message. If a delete question did come up, one of them
    // could accept it, so the source has to survive both.
    const auto after = Over(fixture, "OLD.LZH", {kEnter, kYes, kYes, kYes});
    EXPECT_TRUE(fs::exists(after->bbs() / "OLD.LZH"));
    EXPECT_EQ(ReadHostFile(after->bbs() / "OLD.LZH"),
              ReadHostFile(fs::path(ZIPNAV_FIXTURES_DIR) / fixture));
  }
}

TEST(LhaConversion, NothingIsUnpackedWhenTheTemporaryDirectoryCannotBeMade) {
  auto s = std::make_unique<ToolSession>();
  fs::copy_file(fs::path(ZIPNAV_FIXTURES_DIR) / "lzh/lha213_lh5.lzh", s->bbs() / "OLD.LZH");
  // A plain file holding the name keeps a directory from being created there.
  WriteFile(s->c() / "ZIPNAV.TMP", "a file in the way");
  s->Press({kEnter, kYes});
  s->RunToWait();
  EXPECT_EQ(RowText(s->screen(), 14, 26, 26), " Cannot Use C:\\ZIPNAV.TMP!") << ScreenText(s->screen());
  EXPECT_EQ(s->h().dos->CurrentDir(), "C:\\BBS");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(s->bbs())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"OLD.LZH"});
  EXPECT_EQ(ReadHostFile(s->c() / "ZIPNAV.TMP"), "a file in the way");
}

// The fixture is an LZH archive under an ARC or ARJ name, and the prompt still names the kind
// after the extension, so the choice here follows the name and not the contents.
TEST(SelectAction, ArcAndArjAreRefusedAndNothingChanges) {
  for (const std::string kind : {"ARC", "ARJ"}) {
    const std::string name = "OLD." + kind;
    const auto asked = Over("lzh/lha213_lh5.lzh", name, {kEnter});
    EXPECT_NE(RowText(asked->screen(), 13).find(kind + " Archive"), std::string::npos) << kind;
    EXPECT_EQ(RowText(asked->screen(), 14, 26, 28), " Convert to ZIP File (y/n) ?");
    // The prompt starts in column 26 and is 28 characters long, so the cursor waits in the next
    // cell: 26 + 28 = 54.
    EXPECT_EQ(asked->screen().CursorCol(), 54);

    const auto refused = Over("lzh/lha213_lh5.lzh", name, {kEnter, kYes});
    EXPECT_EQ(RowText(refused->screen(), 14, 30, 20), " Cannot convert yet!") << kind;
    EXPECT_EQ(RowText(refused->screen(), 13, 35, 11), kind + " Archive");

    const auto main_screen = Over("lzh/lha213_lh5.lzh", name, {});
    // Both ways out are tried: accepting and then dismissing the refusal with Enter, and declining
    // at once. The whole screen is compared with one where no key was pressed, so a leftover popup
    // cell would show.
    for (const Keys& keys : {Keys{kEnter, kYes, kEnter}, Keys{kEnter, kNo}}) {
      const auto done = Over("lzh/lha213_lh5.lzh", name, keys);
      EXPECT_EQ(done->screen().SaveAll().cells, main_screen->screen().SaveAll().cells) << kind;
      EXPECT_FALSE(fs::exists(done->bbs() / "OLD.ZIP"));
    }
  }
}

TEST(SelectAction, AFileOfNoKnownKindGetsTheNotZipError) {
  ToolSession s;
  WriteFile(s.bbs() / "NOTES.TXT", "plain text");
  s.Press({kF5, kEnter});  // all files
  s.RunToWait();
  EXPECT_EQ(RowText(s.screen(), 11, 37, 6), "Error!") << ScreenText(s.screen());
  EXPECT_EQ(RowText(s.screen(), 12, 27, 26), "The file you have selected");
}

TEST(SelectAction, AProgramRunsWithTheTerminalAndTheScreenComesBack) {
  // HELLO.EXE is a shell script that writes RAN.TXT into its current directory, so that file tells
  // whether it ran. F5 comes first in every run, so the baseline with no further keys shows the
  // same list.
  auto run = [](const Keys& keys) {
    auto s = std::make_unique<ToolSession>();
    const fs::path program = s->bbs() / "HELLO.EXE";
    WriteFile(program, "#!/bin/sh\necho ran > RAN.TXT\n");
    fs::permissions(program, fs::perms::owner_all);
    s->Press({kF5});  // all files
    for (uint16_t key : keys) s->Press({key});
    s->RunToWait();
    return s;
  };
  const auto before = run({});
  const auto asked = run({kEnter});
  EXPECT_EQ(RowText(asked->screen(), 14, 25, 30), " Execute Selected File (y/n) ?");
  EXPECT_EQ(asked->screen().CursorCol(), 55);

  const auto waiting = run({kEnter, kYes});
  EXPECT_TRUE(fs::exists(waiting->bbs() / "RAN.TXT"));
  ASSERT_FALSE(waiting->h().console.lines.empty());
  EXPECT_EQ(waiting->h().console.lines.back(), "Press a key to return to ZIPNAV");
  EXPECT_EQ(waiting->h().console.suspends, 1);
  EXPECT_EQ(waiting->screen().At(40, 12), (Cell{' ', 0x00}));

  const auto back = run({kEnter, kYes, BiosCodeOfChar('x')});
  // RAN.TXT exists by now, yet the screen must equal the baseline taken without it: coming back
  // restores the earlier picture and does not list the new file.
  EXPECT_EQ(back->screen().SaveAll().cells, before->screen().SaveAll().cells);
  const auto declined = run({kEnter, kNo});
  EXPECT_FALSE(fs::exists(declined->bbs() / "RAN.TXT"));
  EXPECT_EQ(declined->screen().SaveAll().cells, before->screen().SaveAll().cells);
}

TEST(SelectAction, EnterOnADriveEntryIsThePanels) {
  // Declared before the session so that it outlives it: the machine maps drive D onto this
  // directory.
  TempDir d;
  dos::Config config = BbsConfig();
  config.drives['D'] = d.path();
  ToolSession s(config);
  MakeZip(s, "DEMO.ZIP", {{"FILE_ID.DIZ", "text\r\n"}});
  s.Press({kF7, kHome, kEnter});  // drive entries shown; D is first
  s.RunToWait();
  EXPECT_NE(RowText(s.screen(), 3).find("D:\\"), std::string::npos) << ScreenText(s.screen());
  EXPECT_EQ(s.h().console.suspends, 0);
  EXPECT_FALSE(s.Exists("C:\\FILE_ID.DIZ"));
}

}  // namespace
}  // namespace zipnav::test
