// The description screen in the whole program on the headless platform, with the real
// tools: Enter on a ZIP archive fetches its FILE_ID.DIZ, modify mode edits it, F9 stores it
// back, and the archive is read back with Info-ZIP and Python.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "diz/id_line.h"
#include "tests/support/tool_session.h"

namespace zipnav::test {
namespace {

using namespace key;

// The codes are for the lower-case letters, so the questions below are answered without Shift.
const uint16_t kYes = BiosCodeOfChar('y'), kNo = BiosCodeOfChar('n');

// Gives text the width of one row of the area, columns 6 to 51. Longer text is cut to 46
// characters, not left as it is.
std::string Pad(std::string text) {
  text.resize(46, ' ');
  return text;
}

// Read from the source tree, so the expected line follows the shipped data file when that is
// edited.
std::string ShippedIdLine() {
  return IdLineFromText(ReadHostFile(fs::path(ZIPNAV_SOURCE_DIR) / "data" / "ZIPNAV.SYS"));
}

TEST(DescriptionScreen, EnterOnAZipShowsItsDescriptionInTheTextArea) {
  ToolSession s;
  std::string diz;
  for (int i = 1; i <= 20; ++i) diz += "Line " + std::to_string(i) + "\r\n";
  const std::string sixty = "This line is sixty characters long and goes past the area!!";
  diz = sixty + "\r\n" + diz;
  MakeZip(s, "DEMO.ZIP", {{"README.TXT", "read me"}, {"FILE_ID.DIZ", diz}});
  s.Press({kEnter});
  s.RunToWait();
  const Screen& screen = s.screen();

  EXPECT_EQ(RowText(screen, 1, 1, 10), "[DEMO.ZIP]");
  // At takes column then row, RowText row then column. The title has brighter brackets at columns
  // 1 and 10 and its name starts at column 2 in another colour.
  EXPECT_EQ(screen.At(1, 1).attr, 0x1F);
  EXPECT_EQ(screen.At(2, 1).attr, 0x1B);
  EXPECT_EQ(screen.At(10, 1).attr, 0x1F);
  EXPECT_EQ(RowText(screen, 4, 6, 46), Pad(ShippedIdLine()));
  EXPECT_EQ(RowText(screen, 6, 6, 46), sixty.substr(0, 46));
  EXPECT_EQ(RowText(screen, 7, 6, 46), Pad("Line 1"));
  EXPECT_EQ(RowText(screen, 22, 6, 46), Pad("Line 16"));  // 17 lines, the rest not shown
  // Column 52 comes right after the area's last column, 51, so a long line drawn without clipping
  // would overwrite the border here.
  EXPECT_EQ(screen.At(52, 6).ch, 0xBA) << "the box's right edge stays";
  for (int row = 6; row <= 22; ++row) EXPECT_EQ(screen.At(6, row).attr, 0x0F) << row;
  EXPECT_EQ(screen.GetCursorShape(), CursorShape::Hidden);
  // The work file is the archive's description.
  EXPECT_EQ(s.Read("C:\\FILE_ID.DIZ"), diz);
}

// A session over DEMO.ZIP whose stored description name is in lower case: PKZIP's replace
// finds it all the same.
void MakeDemo(ToolSession& s) {
  MakeZip(s, "DEMO.ZIP",
          {{"README.TXT", "read me"}, {"file_id.diz", "Old text\r\n"}, {"NOTES.TXT", "notes"}},
          "VEXOR release\r\n");
}

// Enter opens the description and F5 starts modify mode. Typing overwrites, and Down keeps the
// column, so World starts at column 5 (from 0) of the third line. Esc goes back to view mode,
// where F9 saves. The result notice is still up afterwards, so callers that go on must first send
// a key to close it.
void TypeAndSave(ToolSession& s) {
  s.Press({kEnter, kF5});
  s.Type("Hello");
  s.Press({kDown, kDown});
  s.Type("World");
  s.Press({kEsc, kF9});
}

TEST(DescriptionScreen, F9SaysSavedAndWaits) {
  ToolSession s;
  MakeDemo(s);
  TypeAndSave(s);
  s.RunToWait();
  EXPECT_EQ(RowText(s.screen(), 13, 36, 8), "Finished") << ScreenText(s.screen());
  EXPECT_EQ(RowText(s.screen(), 14, 31, 17), "  FILE_ID Saved!!");
  EXPECT_EQ(s.screen().At(31, 14).attr, 0x4F);
}

TEST(DescriptionScreen, TypedTextIsStoredAsFortySixColumnLinesInTheArchive) {
  ToolSession s;
  MakeDemo(s);
  const std::string before = ZipSummary(s, "DEMO.ZIP");
  TypeAndSave(s);
  // Enter closes the saved notice and Esc leaves the description screen.
  s.Press({kEnter, kEsc});
  s.RunToWait();

  // Hello covers the first five characters of "Old text" and leaves "ext". The blank second line
  // is stored as 46 spaces because text follows it, while the blank rows after World are not
  // stored at all.
  const std::string expected = Pad("Helloext") + "\r\n" + Pad("") + "\r\n" + Pad("     World") + "\r\n";
  EXPECT_EQ(s.Read("C:\\FILE_ID.DIZ"), expected);
  // The -C option makes unzip match the name in any case, so the check does not depend on whether
  // the save kept the lower-case name; the name list below is upper-cased for the same reason.
  EXPECT_EQ(s.Host("unzip -p -C DEMO.ZIP file_id.diz").out, expected);
  const ShellRun tested = s.Host("unzip -t DEMO.ZIP");
  EXPECT_EQ(tested.status, 0) << tested.out;

  // One description afterwards; the other members, their dates and the comment unchanged.
  const std::string names = s.Python(
      "import zipfile\nprint(sorted(n.upper() for n in zipfile.ZipFile('DEMO.ZIP').namelist()))\n");
  EXPECT_EQ(names, "['FILE_ID.DIZ', 'NOTES.TXT', 'README.TXT']\n");
  const std::string after = ZipSummary(s, "DEMO.ZIP");
  for (const std::string line : {"README.TXT (1996, 3, 14, 12, 0, 0)",
                                 "NOTES.TXT (1996, 3, 14, 12, 2, 0)", "b'VEXOR release\\r\\n'"}) {
    // Looking in the earlier summary too proves that these dates and the comment were there before
    // the save and did not come from it.
    EXPECT_NE(before.find(line), std::string::npos) << before;
    EXPECT_NE(after.find(line), std::string::npos) << after;
  }
  EXPECT_EQ(s.Host("unzip -p DEMO.ZIP README.TXT").out, "read me");
}

// The save costs the description's size, not the archive's: the file stays the same file,
// and everything up to its old central directory stays byte for byte.
TEST(DescriptionScreen, F9WritesIntoTheArchiveItself) {
  ToolSession s;
  MakeDemo(s);
  const fs::path archive = s.bbs() / "DEMO.ZIP";
  const std::string before = ReadHostFile(archive);
  // Python's start_dir is the offset of the central directory, so the bytes before it are the
  // local headers and data of the old members, the old description among them.
  const size_t directory = std::stoul(s.Python(
      "import zipfile\nprint(zipfile.ZipFile('DEMO.ZIP').start_dir)\n"));
  struct stat st {};
  ASSERT_EQ(stat(archive.c_str(), &st), 0);
  const ino_t inode = st.st_ino;
  TypeAndSave(s);
  s.Press({kEnter, kEsc});
  s.RunToWait();

  ASSERT_EQ(stat(archive.c_str(), &st), 0);
  // Writing a new file and renaming it over the old one would normally give another inode, even
  // with the same contents.
  EXPECT_EQ(st.st_ino, inode);
  EXPECT_EQ(ReadHostFile(archive).substr(0, directory), before.substr(0, directory));
  const ShellRun tested = s.Host("unzip -t DEMO.ZIP");
  EXPECT_EQ(tested.status, 0) << tested.out;
  // A search is enough here; the exact padded text is compared in the test before this one.
  EXPECT_NE(s.Host("unzip -p -C DEMO.ZIP file_id.diz").out.find("Helloext"), std::string::npos);
}

void MakeBare(ToolSession& s) { MakeZip(s, "BARE.ZIP", {{"README.TXT", "read me"}}); }

TEST(DescriptionScreen, AnArchiveWithoutADescriptionOffersToCreateOne) {
  ToolSession s;
  MakeBare(s);
  s.Press({kEnter});
  s.RunToWait();
  const Screen& screen = s.screen();
  EXPECT_EQ(RowText(screen, 12, 36, 9), "Surprise!") << ScreenText(screen);
  EXPECT_EQ(RowText(screen, 13, 22, 36), "       No FILE_ID.DIZ Present!      ");
  EXPECT_EQ(RowText(screen, 14, 22, 37), " Would you like to create one (Y/N)? ");
  EXPECT_EQ(screen.At(22, 14).attr, 0x4F);
  // The question fills 37 columns from column 22, so the cursor rests on its last cell, 22 + 37 -
  // 1 = 58.
  EXPECT_EQ(screen.CursorCol(), 58);
  EXPECT_EQ(screen.CursorRow(), 14);
}

// A FILE_ID.DIZ too large to be a description (here 1 MB of text in a small archive) is
// refused with a notice: nothing lands on drive C and no editor opens whose save could
// replace it.
TEST(DescriptionScreen, ADescriptionTooLargeToShowIsRefusedWithANotice) {
  ToolSession s;
  // A megabyte of one letter packs very small, so the refusal has to go by the unpacked size and
  // not by the archive's.
  MakeZip(s, "HUGE.ZIP", {{"FILE_ID.DIZ", std::string(1 << 20, 'x')}});
  s.Press({kEnter});
  s.RunToWait();
  const Screen& screen = s.screen();
  EXPECT_NE(ScreenText(screen).find("FILE_ID.DIZ Too Large"), std::string::npos) << ScreenText(screen);
  EXPECT_NE(ScreenText(screen).find("Larger Than 8K, Not Opened!"), std::string::npos);
  EXPECT_FALSE(s.Exists("C:\\FILE_ID.DIZ"));
  // Any leftover notice would show below. The offer to create a description must not follow
  // either, since the archive does have one.
  s.Press({BiosCodeOfChar(' ')});
  s.RunToWait();
  EXPECT_EQ(ScreenText(s.screen()).find("Too Large"), std::string::npos);
  EXPECT_EQ(ScreenText(s.screen()).find("Surprise!"), std::string::npos);
}

TEST(DescriptionScreen, YesOpensAnEmptyScreenWhoseSaveCreatesTheDescription) {
  ToolSession s;
  MakeBare(s);
  s.Press({kEnter, kYes});
  s.RunToWait();
  EXPECT_EQ(RowText(s.screen(), 1, 1, 10), "[BARE.ZIP]");
  for (int row = 6; row <= 22; ++row) EXPECT_EQ(AreaRow(s.screen(), row), "") << row;

  // A second session goes on to type and save, as the first has already run to its wait on the
  // empty screen.
  ToolSession t;
  MakeBare(t);
  t.Press({kEnter, kYes, kF5});
  t.Type("Brand new");
  // F7 toggles the ID line in view mode but saves here. Enter closes the notice, the first Esc
  // ends modify mode and the second leaves the screen.
  t.Press({kF7, kEnter, kEsc, kEsc});  // F7 saves in modify mode
  t.RunToWait();
  EXPECT_EQ(t.Host("unzip -p BARE.ZIP FILE_ID.DIZ").out, Pad("Brand new") + "\r\n");
  EXPECT_EQ(t.Host("unzip -p BARE.ZIP README.TXT").out, "read me");
}

TEST(DescriptionScreen, NoToTheOfferLeavesTheMainScreenAsItWas) {
  ToolSession s;
  MakeBare(s);
  s.RunToWait();
  // The reference comes from a session that pressed nothing. Comparing cells covers colours as
  // well as characters.
  const std::vector<Cell> main_screen = s.screen().SaveAll().cells;
  ToolSession t;
  MakeBare(t);
  t.Press({kEnter, kNo});
  t.RunToWait();
  EXPECT_EQ(t.screen().SaveAll().cells, main_screen);
  EXPECT_FALSE(t.Exists("C:\\FILE_ID.DIZ"));
}

// BROKEN.ZIP reads as an archive without a description, but its member's local header names
// another file: PKZIP refuses to update it.
TEST(DescriptionScreen, ASaveThatDoesNotReachTheArchiveIsNotCalledSaved) {
  std::string garbage;
  auto run = [&](std::initializer_list<uint16_t> more) {
    auto s = std::make_unique<ToolSession>();
    MakeZip(*s, "BROKEN.ZIP", {{"README.TXT", "read me"}});
    garbage = ReadHostFile(s->bbs() / "BROKEN.ZIP");
    garbage[garbage.find("README.TXT") + 9] = 'U';
    WriteFile(s->bbs() / "BROKEN.ZIP", garbage);
    s->Press({kEnter, kYes, kF5});
    s->Type("Lost?");
    s->Press({kEsc, kF9});
    s->Press(more);
    s->RunToWait();
    return s;
  };
  const auto s = run({});
  EXPECT_EQ(RowText(s->screen(), 13, 37, 6), "ERROR!") << ScreenText(s->screen());
  EXPECT_EQ(RowText(s->screen(), 14, 31, 18), " FILE_ID Not Saved");
  EXPECT_EQ(s->screen().At(31, 14).attr, 0x4F);
  EXPECT_EQ(ReadHostFile(s->bbs() / "BROKEN.ZIP"), garbage);
  // The text is still there, on the screen and in the work file.
  const auto t = run({kEnter});
  EXPECT_EQ(AreaRow(t->screen(), 6), "Lost?");
  EXPECT_EQ(t->Read("C:\\FILE_ID.DIZ"), Pad("Lost?") + "\r\n");
}

TEST(DescriptionScreen, ModifyOnlyKeysInViewModeShowTheNoticeAndChangeNothing) {
  auto run = [](std::initializer_list<uint16_t> keys) {
    auto s = std::make_unique<ToolSession>();
    MakeZip(*s, "DEMO.ZIP", {{"FILE_ID.DIZ", "one\r\ntwo\r\n"}});
    s->Press({kEnter});
    s->Press(keys);
    s->RunToWait();
    return s;
  };
  // The cells are held in a vector of their own, since the session that drew them is gone at the
  // end of this statement.
  const std::vector<Cell> shown = run({})->screen().SaveAll().cells;
  for (const uint16_t key : {kF2, kF3}) {
    const auto notice = run({key});
    EXPECT_EQ(RowText(notice->screen(), 11, 26, 6), "Sorry!") << ScreenText(notice->screen());
    EXPECT_EQ(RowText(notice->screen(), 13, 10, 37), " only be used when you're in MODIFY!!");
    // Once the notice is closed, the whole screen must match the untouched one, so neither the
    // text nor a colour has changed.
    EXPECT_EQ(run({key, kEnter})->screen().SaveAll().cells, shown);
  }
}

// DEMO.ZIP with a one-line description, opened, then the keys (a string among them is typed).
using Step = std::variant<uint16_t, std::string_view>;
// All keys and text are queued first and the program runs once, up to its next wait. The returned
// session is therefore paused there, and its screen and archive can be examined together.
std::unique_ptr<ToolSession> OnDemo(std::initializer_list<Step> steps) {
  auto s = std::make_unique<ToolSession>();
  MakeZip(*s, "DEMO.ZIP", {{"README.TXT", "read me"}, {"FILE_ID.DIZ", "Old text\r\n"}},
          "VEXOR release\r\n");
  s->Press({kEnter});
  for (const Step& step : steps) {
    if (const auto* key = std::get_if<uint16_t>(&step)) s->Press({*key});
    else s->Type(std::get<std::string_view>(step));
  }
  s->RunToWait();
  return s;
}

// Goes by the title in the top left corner, so it works just for sessions opened on DEMO.ZIP.
bool OnDescriptionScreen(const Screen& screen) { return RowText(screen, 1, 1, 10) == "[DEMO.ZIP]"; }

TEST(LeavingTheDescription, AfterAChangeEscAsksWhetherToSave) {
  // The first Esc ends modify mode; it is the second that asks.
  const auto asked = OnDemo({kF5, "New", kEsc, kEsc});
  const Screen& screen = asked->screen();
  EXPECT_EQ(RowText(screen, 13, 31, 19), "Description Changed") << ScreenText(screen);
  EXPECT_EQ(RowText(screen, 14, 29, 23), " Save changes (Y/N)?   ");
  EXPECT_EQ(screen.At(29, 14).attr, 0x4F);
  // The question mark stands at column 29 + 19 = 48, so the cursor waits one blank beyond it.
  EXPECT_EQ(screen.CursorCol(), 50);
  EXPECT_EQ(screen.GetCursorShape(), CursorShape::Normal);

  // Every case has a session of its own, already run when the table is built. A saved text comes
  // back padded to 46 columns, an unsaved one as the original short line, so the stored value also
  // tells whether a save took place.
  const struct {
    const char* what;
    std::unique_ptr<ToolSession> s;
    bool stays;
    std::string stored;  // the archive's description afterwards
  } cases[] = {
      {"Y saves as F9 does and leaves", OnDemo({kF5, "New", kEsc, kEsc, kYes, kEnter /*Saved!!*/}),
       false, Pad("New text") + "\r\n"},
      {"N leaves without saving", OnDemo({kF5, "New", kEsc, kEsc, kNo}), false, "Old text\r\n"},
      {"Esc takes the question back", OnDemo({kF5, "New", kEsc, kEsc, kEsc}), true, "Old text\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OnDescriptionScreen(c.s->screen()), c.stays) << c.what << "\n" << ScreenText(c.s->screen());
    if (c.stays) { EXPECT_EQ(AreaRow(c.s->screen(), 6), "New text") << c.what; }
    EXPECT_EQ(c.s->Host("unzip -p DEMO.ZIP FILE_ID.DIZ").out, c.stored) << c.what;
  }
}

// A change is judged by comparing text, not by whether keys were pressed: typing Old over Old or
// toggling the ID line twice leaves nothing to ask about. A save makes the new text the one
// compared with.
TEST(LeavingTheDescription, WithNothingChangedEscLeavesAtOnce) {
  const struct {
    const char* what;
    std::unique_ptr<ToolSession> s;
  } cases[] = {
      {"only looked at", OnDemo({kEsc})},
      {"typed the same text over", OnDemo({kF5, "Old", kEsc, kEsc})},
      {"the ID line shown and taken back", OnDemo({kF7, kF7, kEsc})},
      {"changed and saved", OnDemo({kF5, "New", kEsc, kF9, kEnter, kEsc})},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(OnDescriptionScreen(c.s->screen())) << c.what << "\n" << ScreenText(c.s->screen());
}

TEST(EmptyDescription, F9AsksBeforeRemovingTheArchivesDescription) {
  // Blanked on the screen but never saved, so its archive gives the summary that a declined
  // removal must still match.
  const auto blanked = OnDemo({kF5, kF3, kEsc});  // F3 deletes the only line
  const std::string before = ZipSummary(*blanked, "DEMO.ZIP");
  const auto asked = OnDemo({kF5, kF3, kEsc, kF9});
  EXPECT_EQ(RowText(asked->screen(), 14, 18, 45), " Remove FILE_ID.DIZ from the archive (Y/N)?  ")
      << ScreenText(asked->screen());
  EXPECT_EQ(RowText(asked->screen(), 13, 32, 17), "Empty Description");

  const auto removed = OnDemo({kF5, kF3, kEsc, kF9, kYes});
  EXPECT_EQ(RowText(removed->screen(), 14, 31, 18), " FILE_ID Removed!!") << ScreenText(removed->screen());
  // The -Z1 option lists bare member names, one to a line, so an exact match proves that
  // README.TXT is all that is left.
  EXPECT_EQ(removed->Host("unzip -Z1 DEMO.ZIP").out, "README.TXT\n");
  EXPECT_EQ(removed->Host("unzip -t DEMO.ZIP").status, 0);
  EXPECT_EQ(removed->Host("unzip -p DEMO.ZIP README.TXT").out, "read me");
  EXPECT_NE(ZipSummary(*removed, "DEMO.ZIP").find("b'VEXOR release\\r\\n'"), std::string::npos);
  // Once removed, the empty screen is what the archive holds: Esc leaves at once.
  const auto left = OnDemo({kF5, kF3, kEsc, kF9, kYes, kEnter, kEsc});
  EXPECT_FALSE(OnDescriptionScreen(left->screen())) << ScreenText(left->screen());

  // Declining keeps the user on the screen with the area still blank, while the archive keeps its
  // old description.
  const auto kept = OnDemo({kF5, kF3, kEsc, kF9, kNo});
  EXPECT_TRUE(OnDescriptionScreen(kept->screen()));
  EXPECT_EQ(ZipSummary(*kept, "DEMO.ZIP"), before);
  EXPECT_EQ(kept->Host("unzip -p DEMO.ZIP FILE_ID.DIZ").out, "Old text\r\n");
}

// Here the archive has no description to remove, so F9 on a blank area gives a notice in place of
// the removal question and the member list stays as it was.
TEST(EmptyDescription, AnEmptyNewDescriptionIsNeverStored) {
  ToolSession s;
  MakeZip(s, "BARE.ZIP", {{"README.TXT", "read me"}});
  s.Press({kEnter, BiosCodeOfChar('y'), kF9});
  s.RunToWait();
  EXPECT_EQ(RowText(s.screen(), 14, 26, 29), " There is no text to store.  ") << ScreenText(s.screen());
  EXPECT_EQ(s.Host("unzip -Z1 BARE.ZIP").out, "README.TXT\n");
}

std::string Repeated(const std::string& line, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += line + "\r\n";
  return all;
}

TEST(DescriptionScreen, ADescriptionCutToFitSaysSoOnOpening) {
  const std::string size_cut = " FILE_ID.DIZ cut to fit 17 lines of 46: F9 stores it cut   ";
  const std::string ctrl_z_cut = " FILE_ID.DIZ has text after a ^Z: F9 stores what is before ";
  const struct {
    const char* what;
    std::string diz;
    std::string notice;  // empty: none
  } cases[] = {
      {"17 lines of 46 fit", Repeated(std::string(46, 'x'), 17), ""},
      {"an 18th line", Repeated("line", 18), size_cut},
      {"a line of 47", "short\r\n" + std::string(47, 'w') + "\r\n", size_cut},
      {"a ^Z with lines after it", "one\r\n\x1Atwo\r\nthree\r\n", ctrl_z_cut},
      {"a ^Z mid-line", "one and\x1A two\r\n", ctrl_z_cut},
      {"a ^Z ending the file", "one\r\ntwo\r\n\x1A", ""},
      {"^Z padding and a line end after it", "one\r\n\x1A\x1A\x1A\r\n", ""},
  };
  for (const auto& c : cases) {
    for (const bool closed : {false, true}) {
      ToolSession s;
      MakeZip(s, "DEMO.ZIP", {{"FILE_ID.DIZ", c.diz}});
      s.Press({kEnter});
      // A key closes the notice; nothing is stored until the sysop says so.
      if (closed) s.Press({kEnter, kEsc});
      s.RunToWait();
      if (closed) {
        EXPECT_EQ(s.Host("unzip -p DEMO.ZIP FILE_ID.DIZ").out, c.diz) << c.what;
        EXPECT_FALSE(OnDescriptionScreen(s.screen())) << c.what;
        continue;
      }
      const bool notice = RowText(s.screen(), 13, 36, 8) == "WARNING!";
      EXPECT_EQ(notice, !c.notice.empty()) << c.what << "\n" << ScreenText(s.screen());
      if (notice) {
        EXPECT_EQ(RowText(s.screen(), 14, 11, 59), c.notice) << c.what;
      }
    }
  }
}

}  // namespace
}  // namespace zipnav::test
