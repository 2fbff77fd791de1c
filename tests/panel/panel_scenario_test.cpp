// The main panel on the headless platform over real directories: what it lists and shows,
// its keys, entering directories and drives, and the F5/F6/F7 toggles.
#include <gtest/gtest.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "panel/panel.h"
#include "panel/status.h"
#include "platform/keyboard/keys.h"
#include "program/colour_sets.h"
#include "tests/support/headless.h"

namespace zipnav::test {
namespace {

using namespace key;

ColourSet StartUpColourSet0() {
  ColourSet set = ColourSet0();
  set.SetPair(ColourSet::kFrame, 0x0E, 0x0E);
  return set;
}

// A host file with a size and a local-time date.
void MakeFile(const fs::path& path, size_t size, int year = 1996, int month = 3, int day = 14) {
  fs::create_directories(path.parent_path());
  {
    std::ofstream out(path, std::ios::binary);
    out << std::string(size, 'x');
  }
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  const utimbuf times{t, t};
  ::utime(path.c_str(), &times);
}

std::string Pad(std::string text, size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

// The path header between its blanks, centred over the 30-column interior, in 0x0F.
void ExpectHeader(const Screen& screen, const std::string& text) {
  const std::string shown = " " + text + " ";
  const int col = 6 + (30 - static_cast<int>(shown.size())) / 2;
  EXPECT_EQ(RowText(screen, 3, col, shown.size()), shown);
  EXPECT_EQ(screen.At(col, 3).attr, 0x0F);
  EXPECT_EQ(screen.At(col + shown.size(), 3), (Cell{0xCD, 0x0E}));
  EXPECT_EQ(screen.At(col - 1, 3), (Cell{0xCD, 0x0E}));
}

int ErrorBeeps(const RecordingSpeaker& speaker) {
  int beeps = 0;
  for (const Tone& tone : speaker.tones()) beeps += tone.hz == 700;
  return beeps;
}

// Presses the keys and runs the panel until they are used up (0) or a command ends it.
uint16_t Drive(Headless& h, DirList& panel, std::initializer_list<uint16_t> keys = {}) {
  for (uint16_t k : keys) h.keyboard.Press(k);
  try {
    panel.Process();
    return panel.LastCommand();
  } catch (const ScriptExhausted&) {
    return 0;
  }
}

std::vector<std::string> Names(const DirList& panel) {
  std::vector<std::string> names;
  for (int i = 1; i <= panel.EntryCount(); ++i) names.push_back(panel.EntryName(i));
  return names;
}

std::vector<int> Marked(const DirList& panel) {
  std::vector<int> marked;
  for (int i = panel.FirstMarked(); i <= panel.EntryCount(); panel.NextMarked(i))
    marked.push_back(i);
  return marked;
}

// C:\FILES with archives of every listed kind, a text file, and a subdirectory.
class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path files = h.drive_c() / "FILES";
    MakeFile(files / "B.ZIP", 1500, 1995, 12, 1);
    MakeFile(files / "A.LZH", 10, 1997, 1, 1);
    MakeFile(files / "C.TXT", 10);
    MakeFile(files / "D.ARC", 3000, 1994, 1, 1);
    MakeFile(files / "E.LHA", 1);
    MakeFile(files / "F.ARJ", 0);
    fs::create_directories(files / "SUB");
    MakeFile(files / "SUB" / "INNER.ZIP", 5);
    ASSERT_EQ(h.dos->ChangeDir("C:\\FILES"), dos::Status::kOk);
  }

  std::unique_ptr<Panel> MakePanel() { return CreatePanel(h.platform(), StartUpColourSet0()); }

  static dos::Config WithDrive(char letter, const TempDir& dir) {
    dos::Config config;
    config.drives[letter] = dir.path();
    return config;
  }

  TempDir drive_d;
  Headless h{WithDrive('D', drive_d)};
};

TEST_F(PanelTest, StartsOnTheFirstArchiveOfTheStartDirectory) {
  auto panel = MakePanel();
  EXPECT_EQ(Drive(h, *panel), 0);
  EXPECT_EQ(Names(*panel),
            (std::vector<std::string>{"..", "a.lzh", "b.zip", "d.arc", "e.lha", "f.arj", "sub"}));
  EXPECT_EQ(panel->CurrentIndex(), 2);
  EXPECT_EQ(panel->CurrentName(), "A.LZH");
  EXPECT_EQ(panel->CurrentPath(), "C:\\FILES\\A.LZH");
  EXPECT_EQ(panel->CurrentDir(), "C:\\FILES");

  // Frame in yellow, the header centred in bright white, rows in their kind's colour.
  EXPECT_EQ(h.screen.At(5, 3), (Cell{0xD5, 0x0E}));
  EXPECT_EQ(h.screen.At(36, 23), (Cell{0xBE, 0x0E}));
  ExpectHeader(h.screen, "C:\\FILES\\*.ZIP");
  // Marker place, 28 characters of text, one blank.
  // ".." as DOS lists it, with its directory's date.
  EXPECT_EQ(RowText(h.screen, 4, 6, 20), " " + Pad("..", 13) + " <dir>");
  EXPECT_EQ(RowText(h.screen, 5, 6, 30), " " + Pad("a.lzh", 13) + "    1k" + " 01/01/97" + " ");
  EXPECT_EQ(RowText(h.screen, 6, 6, 30), " " + Pad("b.zip", 13) + "    2k" + " 01/12/95" + " ");
  EXPECT_EQ(RowText(h.screen, 10, 6, 20), " " + Pad("sub", 13) + " <dir>");
  for (int col = 6; col <= 35; ++col) {
    EXPECT_EQ(h.screen.At(col, 4).attr, 0x0B) << col;           // directory
    EXPECT_EQ(h.screen.At(col, 5).attr, 0x7A) << col;           // file under the bar
    EXPECT_EQ(h.screen.At(col, 6).attr, 0x0A) << col;           // file
    EXPECT_EQ(h.screen.At(col, 11), (Cell{' ', 0x0A})) << col;  // below the last entry
  }
  // The text file is not an archive; the process did not move.
  EXPECT_EQ(h.dos->CurrentDir(), "C:\\FILES");
}

TEST_F(PanelTest, RootHasNoParentAndAnEmptyListStillTakesCommands) {
  ASSERT_EQ(h.dos->ChangeDir("C:\\"), dos::Status::kOk);
  auto panel = MakePanel();
  // Only FILES is listed in the root: no "..".
  EXPECT_EQ(Drive(h, *panel), 0);
  EXPECT_EQ(Names(*panel), (std::vector<std::string>{"files"}));
  EXPECT_EQ(ErrorBeeps(h.speaker), 0);

  // An empty root: a beep, empty texts, keys do nothing, Esc and F2 still end Process.
  fs::remove_all(h.drive_c() / "FILES");
  panel->Reread();
  EXPECT_EQ(Drive(h, *panel, {kDown, kSpace, kEnter, kCtrlEnter, kF2}), 202);
  EXPECT_EQ(ErrorBeeps(h.speaker), 1);
  EXPECT_EQ(panel->EntryCount(), 0);
  EXPECT_EQ(panel->CurrentName(), "");
  EXPECT_EQ(panel->CurrentPath(), "");
  EXPECT_EQ(panel->CurrentIndex(), 0);
  EXPECT_FALSE(panel->CurrentIsFile());
  EXPECT_EQ(panel->MarkedCount(), 0);
  EXPECT_EQ(panel->FirstMarked(), 1);
  EXPECT_EQ(Drive(h, *panel, {kEsc}), 4);
}

TEST_F(PanelTest, MasksAreSearchedInOrderAndEachFileListedOnce) {
  auto panel = MakePanel();
  panel->SetMasks({"*.zip", "b*.*", "", "", ""}, 63);
  panel->ReadNow();
  EXPECT_EQ(Names(*panel), (std::vector<std::string>{"..", "b.zip", "sub"}));
  // Without the directory bit neither directories nor ".." are listed.
  panel->SetMasks({"*.*", "", "", "", ""}, dos::kArchive);
  panel->ReadNow();
  EXPECT_EQ(Names(*panel),
            (std::vector<std::string>{"a.lzh", "b.zip", "c.txt", "d.arc", "e.lha", "f.arj"}));
  // The all-files masks: ZZ.ZZ matches its placeholders and "*.*" alike, and shows once.
  MakeFile(h.drive_c() / "FILES" / "ZZ.ZZ", 1);
  panel->SetMasks({"*.*", "zz.zz", "zz.zz", "zz.zz", "zz.zz"}, 63);
  panel->ReadNow();
  const std::vector<std::string> names = Names(*panel);
  EXPECT_EQ(std::count(names.begin(), names.end(), "zz.zz"), 1) << ::testing::PrintToString(names);
}

// An upload area of today: far more entries than the old 1,259-entry store held, every one
// listed, reached and marked, with no beep.
TEST_F(PanelTest, ListsEveryEntryOfALargeDirectory) {
  constexpr int kFiles = 3000;
  const fs::path many = h.drive_c() / "MANY";
  fs::create_directories(many);
  char name[16];
  for (int i = 0; i < kFiles; ++i) {
    std::snprintf(name, sizeof name, "F%04d.ZIP", i);
    std::ofstream(many / name) << std::string(static_cast<size_t>(kFiles - i), 'x');
  }
  ASSERT_EQ(h.dos->ChangeDir("C:\\MANY"), dos::Status::kOk);
  auto panel = MakePanel();
  Drive(h, *panel);
  ASSERT_EQ(panel->EntryCount(), kFiles + 1);  // and ".."
  EXPECT_EQ(ErrorBeeps(h.speaker), 0);
  EXPECT_FALSE(panel->ReadInPart());

  Drive(h, *panel, {kEnd});
  EXPECT_EQ(panel->CurrentName(), "F2999.ZIP");
  EXPECT_EQ(RowText(h.screen, 22, 7, 9), "f2999.zip");
  Drive(h, *panel, {kHome, kPgDn, kPgDn});
  EXPECT_EQ(panel->CurrentIndex(), 39);

  // Marks and the block keys reach past the old limit.
  Drive(h, *panel, {kCtrlEnter});
  EXPECT_EQ(panel->MarkedCount(), kFiles);
  Drive(h, *panel, {kCtrlEnter, kHome, kDown, Ctrl('k'), Ctrl('b'), kEnd, Ctrl('k'), Ctrl('k')});
  EXPECT_EQ(panel->MarkedCount(), kFiles);
  EXPECT_EQ(Marked(*panel).back(), kFiles + 1);

  // By size, the smallest (the last written) comes first after "..".
  panel->SetSortOrder(SortOrder::Size);
  Drive(h, *panel, {kEnd});
  EXPECT_EQ(panel->EntryName(2), "f2999.zip");
  EXPECT_EQ(panel->CurrentName(), "F0000.ZIP");
}

// Where the host refuses the status of its entries (a directory without search permission),
// the list shows what was read and its bottom frame row says so.
TEST_F(PanelTest, ADirectoryReadInPartSaysSo) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory whole";
  const fs::path closed = h.drive_c() / "CLOSED";
  MakeFile(closed / "A.ZIP", 1);
  fs::permissions(closed, fs::perms::owner_read);
  ASSERT_EQ(h.dos->ChangeDir("C:\\FILES"), dos::Status::kOk);
  auto panel = MakePanel();
  Drive(h, *panel);
  EXPECT_FALSE(panel->ReadInPart());
  EXPECT_EQ(RowText(h.screen, 23, 9, 24), std::string(24, '\xCD'));
  panel->SetMasks({"C:\\CLOSED\\*.ZIP", "", "", "", ""}, 63);
  Drive(h, *panel);
  fs::permissions(closed, fs::perms::owner_all);
  EXPECT_TRUE(panel->ReadInPart());
  EXPECT_EQ(RowText(h.screen, 23, 9, 24), " Directory read in part ");
  EXPECT_EQ(h.screen.At(9, 23).attr, 0x0F);
  EXPECT_EQ(ErrorBeeps(h.speaker), 1);
}

TEST_F(PanelTest, MovesWrapOnlyWhenTheListFits) {
  auto panel = MakePanel();
  EXPECT_EQ(Drive(h, *panel, {kUp}), 0);
  EXPECT_EQ(panel->CurrentIndex(), 1);
  struct Step {
    uint16_t key;
    int index;
  };
  const std::vector<Step> steps = {
      {kUp, 7},       {kDown, 1},     {kLeft, 7},     {kRight, 1},    {Ctrl('e'), 7},
      {Ctrl('x'), 1}, {Ctrl('w'), 7}, {Ctrl('z'), 1}, {Ctrl('d'), 2}, {Ctrl('s'), 1},
      {kEnd, 7},      {kHome, 1},     {kPgDn, 7},     {kPgUp, 1},     {Ctrl('c'), 7},
      {Ctrl('r'), 1}, {kCtrlPgDn, 1}, {kCtrlPgUp, 1},
  };
  for (const Step& step : steps) {
    Drive(h, *panel, {step.key});
    EXPECT_EQ(panel->CurrentIndex(), step.index) << std::hex << step.key;
  }
  Drive(h, *panel, {Ctrl('q'), Ctrl('c')});
  EXPECT_EQ(panel->CurrentIndex(), 7);
  Drive(h, *panel, {Ctrl('q'), Ctrl('r')});
  EXPECT_EQ(panel->CurrentIndex(), 1);
}

TEST_F(PanelTest, ALongListStopsAtItsEndsAndPagesByNineteen) {
  const fs::path many = h.drive_c() / "MANY";
  for (int i = 0; i < 50; ++i)
    MakeFile(many / ("F" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".ZIP"), 1);
  ASSERT_EQ(h.dos->ChangeDir("C:\\MANY"), dos::Status::kOk);
  auto panel = MakePanel();
  Drive(h, *panel);
  ASSERT_EQ(panel->EntryCount(), 51);  // ".." and 50 archives
  EXPECT_EQ(panel->CurrentIndex(), 2);
  struct Step {
    uint16_t key;
    int index;
    int top_row_entry;  // the entry shown on the window's first row
  };
  const std::vector<Step> steps = {
      {kUp, 1, 1},     {kUp, 1, 1},      // stops, no wrap
      {kPgDn, 20, 2},                    // onto the bottom row
      {kPgDn, 39, 21}, {kPgDn, 51, 33},  // the last page ends on the last entry
      {kDown, 51, 33},                   // stops
      {kPgUp, 32, 32},                   // onto the top row
      {kPgUp, 13, 13}, {kPgUp, 1, 1},    // the first page goes to the first entry
      {kEnd, 51, 33},  {kUp, 50, 33},   {kHome, 1, 1},
  };
  for (const Step& step : steps) {
    Drive(h, *panel, {step.key});
    EXPECT_EQ(panel->CurrentIndex(), step.index) << std::hex << step.key;
    EXPECT_EQ(RowText(h.screen, 4, 7, 12), panel->Entry(step.top_row_entry).text.substr(0, 12))
        << std::hex << step.key;
  }
  // Scrolling one entry per step past the bottom row.
  Drive(h, *panel, {kPgDn, kDown});
  EXPECT_EQ(panel->CurrentIndex(), 21);
  EXPECT_EQ(RowText(h.screen, 4, 7, 3), "f01");
  EXPECT_EQ(h.screen.At(6, 22).attr, 0x7A);
}

// The mouse, where the terminal reports it: rows 4 to 10 show ".." to "sub".
TEST_F(PanelTest, ClicksHighlightRunEnterAndTheKeyBoxWheelScrolls) {
  using Kind = MouseEvent::Kind;
  auto panel = MakePanel();
  Drive(h, *panel);
  auto mouse = [&](Kind kind, int col, int row) {
    h.keyboard.Mouse(MouseEvent{kind, col, row});
    return Drive(h, *panel);
  };
  struct Step {
    const char* what;
    Kind kind;
    int col, row;
    uint16_t command;
    int index;
  };
  const Step steps[] = {
      {"click on b.zip", Kind::kClick, 20, 6, 0, 3},
      {"click below the last entry", Kind::kClick, 20, 15, 0, 3},
      {"click on the frame", Kind::kClick, 5, 7, 0, 3},
      {"click on the title row", Kind::kClick, 40, 1, 0, 3},
      {"wheel down three rows", Kind::kWheelDown, 20, 6, 0, 6},
      {"wheel down stops at the end", Kind::kWheelDown, 60, 20, 0, 7},
      {"wheel up three rows", Kind::kWheelUp, 20, 6, 0, 4},
      {"double click on a file is Enter", Kind::kDoubleClick, 7, 5, 3, 2},
      {"the key box: F2's line runs F2", Kind::kClick, 50, 9, 202, 2},
      {"F9's line", Kind::kClick, 75, 16, 209, 2},
      {"the line under F9 runs nothing", Kind::kClick, 50, 17, 0, 2},
      {"nor the Esc line", Kind::kClick, 50, 18, 0, 2},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(mouse(step.kind, step.col, step.row), step.command) << step.what;
    EXPECT_EQ(panel->CurrentIndex(), step.index) << step.what;
  }
  EXPECT_EQ(h.screen.At(6, 5).attr, 0x7A);  // the bar on the row clicked last
  // A double click on a directory enters it.
  EXPECT_EQ(mouse(Kind::kDoubleClick, 10, 10), 0);
  EXPECT_EQ(panel->CurrentDir(), "C:\\FILES\\SUB");
  // Keys go on working between mouse actions, and a reader that does not ask for the mouse
  // never sees one.
  h.keyboard.Mouse(MouseEvent{Kind::kClick, 20, 4});
  h.keyboard.Press(kF5);
  EXPECT_EQ(h.keyboard.ReadKey(), kF5);
}

TEST_F(PanelTest, MarksWithEveryMethod) {
  auto panel = MakePanel();
  Drive(h, *panel);  // on a.lzh (2)
  Drive(h, *panel, {kSpace});
  EXPECT_EQ(Marked(*panel), (std::vector<int>{2}));
  EXPECT_EQ(h.screen.At(6, 5), (Cell{0x10, 0x7A}));  // the marker before the entry
  Drive(h, *panel, {kDown, BiosCodeOfChar('+'), kDown, BiosCodeOfChar('-')});
  EXPECT_EQ(Marked(*panel), (std::vector<int>{2, 3}));
  Drive(h, *panel, {kUp, BiosCodeOfChar('-')});
  EXPECT_EQ(Marked(*panel), (std::vector<int>{2}));
  // Directories, ".." never take a mark.
  Drive(h, *panel, {kHome, kSpace, kEnd, kSpace, BiosCodeOfChar('+')});
  EXPECT_EQ(Marked(*panel), (std::vector<int>{2}));
  EXPECT_EQ(h.screen.At(6, 4).ch, ' ');

  // Ctrl+Enter: something marked, so unmark all; again: every file.
  Drive(h, *panel, {kCtrlEnter});
  EXPECT_EQ(panel->MarkedCount(), 0);
  Drive(h, *panel, {kCtrlEnter});
  EXPECT_EQ(Marked(*panel), (std::vector<int>{2, 3, 4, 5, 6}));
  Drive(h, *panel, {Ctrl('k'), Ctrl('h')});
  EXPECT_EQ(panel->MarkedCount(), 0);

  // A block from ".." to d.arc marks the files in it.
  Drive(h, *panel, {kHome, Ctrl('k'), Ctrl('b'), kDown, kDown, kDown, Ctrl('k'), Ctrl('k')});
  EXPECT_EQ(Marked(*panel), (std::vector<int>{2, 3, 4}));
  // The start is forgotten: a second block end alone marks nothing more.
  Drive(h, *panel, {kDown, Ctrl('k'), Ctrl('k')});
  EXPECT_EQ(Marked(*panel), (std::vector<int>{2, 3, 4}));
  // A start after the highlight marks nothing.
  Drive(h, *panel, {Ctrl('k'), Ctrl('h'), kEnd, Ctrl('k'), Ctrl('b'), kHome, Ctrl('k'), Ctrl('k')});
  EXPECT_EQ(panel->MarkedCount(), 0);

  // Ins, Del, F7 and F8 are the program's: they end Process and mark nothing.
  Drive(h, *panel, {kHome, kDown});
  EXPECT_EQ(Drive(h, *panel, {kIns}), 213);
  EXPECT_EQ(Drive(h, *panel, {kF7}), 207);
  EXPECT_EQ(Drive(h, *panel, {kF8}), 208);
  EXPECT_EQ(panel->MarkedCount(), 0);
  Drive(h, *panel, {kSpace});
  EXPECT_EQ(Drive(h, *panel, {kDel}), 214);
  EXPECT_EQ(panel->MarkedCount(), 1);
}

TEST_F(PanelTest, EntersAndLeavesDirectoriesWithoutMovingTheProcess) {
  auto panel = MakePanel();
  EXPECT_EQ(Drive(h, *panel, {kEnd, kEnter}), 0);
  EXPECT_EQ(panel->CurrentDir(), "C:\\FILES\\SUB");
  EXPECT_EQ(Names(*panel), (std::vector<std::string>{"..", "inner.zip"}));
  EXPECT_EQ(panel->CurrentName(), "INNER.ZIP");
  ExpectHeader(h.screen, "C:\\FILES\\SUB\\*.ZIP");
  EXPECT_EQ(h.dos->CurrentDir(), "C:\\FILES");
  // Enter on a file ends Process with 3 (the select action's business); the process
  // is still where it was.
  EXPECT_EQ(Drive(h, *panel, {kEnter}), 3);
  EXPECT_EQ(panel->CurrentPath(), "C:\\FILES\\SUB\\INNER.ZIP");
  EXPECT_EQ(h.dos->CurrentDir(), "C:\\FILES");

  Drive(h, *panel, {kHome, kEnter});  // ".."
  EXPECT_EQ(panel->CurrentDir(), "C:\\FILES");
  EXPECT_EQ(panel->CurrentName(), "A.LZH");
  Drive(h, *panel, {kHome, kEnter});
  EXPECT_EQ(panel->CurrentDir(), "C:\\");
  EXPECT_EQ(Names(*panel), (std::vector<std::string>{"files"}));
  EXPECT_EQ(h.dos->CurrentDir(), "C:\\FILES");
  EXPECT_EQ(ErrorBeeps(h.speaker), 0);
  EXPECT_EQ(h.speaker.Clicks(), 0);  // the panel itself never clicks
}

TEST_F(PanelTest, ADirectoryThatCannotBeEnteredBeepsAndTheListStaysUsable) {
  auto panel = MakePanel();
  Drive(h, *panel);
  fs::remove_all(h.drive_c() / "FILES" / "SUB");
  EXPECT_EQ(Drive(h, *panel, {kEnd, kEnter}), 0);
  EXPECT_EQ(ErrorBeeps(h.speaker), 1);
  EXPECT_EQ(panel->CurrentDir(), "C:\\FILES");
  EXPECT_EQ(Drive(h, *panel, {kF7}), 207);
}

TEST_F(PanelTest, RereadClearsMarksAndHighlightsTheFirstFile) {
  auto panel = MakePanel();
  Drive(h, *panel, {kCtrlEnter, kEnd});
  ASSERT_EQ(panel->MarkedCount(), 5);
  MakeFile(h.drive_c() / "FILES" / "0NEW.ZIP", 1);
  panel->Reread();
  EXPECT_EQ(panel->EntryCount(), 7);  // nothing read before the next Process
  Drive(h, *panel);
  EXPECT_EQ(panel->EntryCount(), 8);
  EXPECT_EQ(panel->MarkedCount(), 0);
  EXPECT_EQ(panel->CurrentName(), "0NEW.ZIP");
  EXPECT_EQ(h.screen.At(6, 5).ch, ' ');
}

TEST_F(PanelTest, RemoveEntryMovesLaterEntriesUpWithTheirMarks) {
  auto panel = MakePanel();
  Drive(h, *panel, {kDown, kDown, kSpace, kDown, kSpace, kEnd});  // marks d.arc (4), e.lha (5)
  ASSERT_EQ(Marked(*panel), (std::vector<int>{4, 5}));
  panel->RemoveEntry(3);
  EXPECT_EQ(Names(*panel),
            (std::vector<std::string>{"..", "a.lzh", "d.arc", "e.lha", "f.arj", "sub"}));
  EXPECT_EQ(Marked(*panel), (std::vector<int>{3, 4}));
  EXPECT_EQ(panel->CurrentIndex(), 6);  // was 7, past the new end
  panel->RemoveEntry(0);
  panel->RemoveEntry(7);
  EXPECT_EQ(panel->EntryCount(), 6);
}

TEST_F(PanelTest, SortOrderChangesResortWithoutReading) {
  auto panel = MakePanel();
  Drive(h, *panel, {kSpace});                    // marks a.lzh
  MakeFile(h.drive_c() / "FILES" / "G.ZIP", 1);  // not read until a reread
  panel->SetSortOrder(SortOrder::Size);
  Drive(h, *panel);
  EXPECT_EQ(Names(*panel),
            (std::vector<std::string>{"..", "f.arj", "sub", "e.lha", "a.lzh", "b.zip", "d.arc"}));
  EXPECT_EQ(panel->CurrentName(), "F.ARJ");
  EXPECT_EQ(Marked(*panel), (std::vector<int>{5}));  // the mark follows a.lzh
  EXPECT_EQ(h.screen.At(6, 8).ch, 0x10);
  panel->SetSortOrder(SortOrder::Date);
  Drive(h, *panel);
  EXPECT_EQ(panel->EntryName(1), "d.arc");  // 1994
  EXPECT_EQ(panel->EntryName(2), "b.zip");  // 1995
  // The same order again changes nothing, not even the highlight.
  Drive(h, *panel, {kEnd});
  panel->SetSortOrder(SortOrder::Date);
  Drive(h, *panel);
  EXPECT_EQ(panel->CurrentIndex(), 7);
}

TEST_F(PanelTest, AMaskWithAPathListsThatDirectoryNamesOnly) {
  // The text-file list's configuration: a small window, names only, no header.
  DirListConfig config = MainPanelConfig(ColourSet1());
  config.window = Rect{33, 7, 47, 14};
  config.formats.names_only = true;
  config.header.on = false;
  config.entry_colours.reset();
  MakeFile(h.drive_c() / "ZIPNAV.TMP" / "FILE_ID.DIZ", 5);
  MakeFile(h.drive_c() / "ZIPNAV.TMP" / "README.TXT", 5);
  DirList list(h.platform(), KeyTable({}), config, h.dos->CurrentDir());
  list.SetMasks({"c:\\zipnav.tmp\\*.*", "c:\\zipnav.tmp\\xz.zx", "c:\\zipnav.tmp\\xz.zx",
                 "c:\\zipnav.tmp\\xz.zx", "c:\\zipnav.tmp\\xz.zx"},
                0x3F);
  list.ReadNow();
  EXPECT_EQ(list.Directory(), "C:\\ZIPNAV.TMP\\");
  EXPECT_EQ(Names(list), (std::vector<std::string>{"..", "file_id.diz", "readme.txt"}));
  // Dropping ".." keeps the highlight's place, now on the second text file.
  list.RemoveEntry(1);
  EXPECT_EQ(list.CurrentPath(), "C:\\ZIPNAV.TMP\\README.TXT");
  EXPECT_EQ(Drive(h, list), 0);
  EXPECT_EQ(RowText(h.screen, 7, 33, 15), " file_id.diz   ");
  EXPECT_EQ(h.screen.At(33, 7).attr, ColourSet1().Colour(ColourSet::kText));
  EXPECT_EQ(h.screen.At(33, 8).attr, ColourSet1().Colour(ColourSet::kSelected));
  EXPECT_EQ(h.screen.At(32, 6).attr, ColourSet1().Colour(ColourSet::kFrame));
}

// ---- drives ----

class DrivesTest : public ::testing::Test {
 protected:
  DrivesTest() : h(Config()) {}
  dos::Config Config() {
    dos::Config config;
    config.drives['D'] = drive_d.path();
    config.drives['A'] = drive_a.path();
    return config;
  }
  TempDir drive_d, drive_a;
  Headless h;
};

TEST_F(DrivesTest, DriveEntriesComeFirstAndEnterSwitchesDrives) {
  MakeFile(drive_d.path() / "ON_D.ZIP", 1);
  fs::create_directories(drive_d.path() / "SUB");
  ASSERT_EQ(h.dos->ChangeDir("D:\\SUB"), dos::Status::kOk);  // D's current directory
  ASSERT_EQ(h.dos->ChangeDir("C:\\"), dos::Status::kOk);
  MakeFile(h.drive_c() / "ON_C.ZIP", 1);
  auto panel = CreatePanel(h.platform(), StartUpColourSet0());
  panel->SetShowDrives(true);
  Drive(h, *panel);
  // Every mapped letter but the panel's own, in letter order, first.
  EXPECT_EQ(Names(*panel), (std::vector<std::string>{"A", "D", "on_c.zip"}));
  EXPECT_EQ(RowText(h.screen, 4, 6, 30), " [A:]" + std::string(25, ' '));
  EXPECT_EQ(h.screen.At(6, 4).attr, 0x0B);
  EXPECT_EQ(panel->CurrentName(), "ON_C.ZIP");

  // A drive entry is no file: its path is the bare letter, and it never takes a mark.
  Drive(h, *panel, {kHome, kDown, kSpace});
  EXPECT_EQ(panel->CurrentKind(), EntryKind::Drive);
  EXPECT_FALSE(panel->CurrentIsFile());
  EXPECT_EQ(panel->CurrentPath(), "D");
  EXPECT_EQ(panel->MarkedCount(), 0);

  // Enter on [D:] opens D's current directory; the process stays on C.
  EXPECT_EQ(Drive(h, *panel, {kEnter}), 0);
  EXPECT_EQ(panel->CurrentDir(), "D:\\SUB");
  EXPECT_EQ(Names(*panel), (std::vector<std::string>{"A", "C", ".."}));
  EXPECT_EQ(h.dos->CurrentDrive(), 'C');
  EXPECT_EQ(h.dos->CurrentDir('D'), "D:\\SUB");
  Drive(h, *panel, {kEnd, kEnter});
  EXPECT_EQ(panel->CurrentDir(), "D:\\");
  EXPECT_EQ(h.dos->CurrentDir('D'), "D:\\SUB");
  EXPECT_EQ(h.dos->CurrentDrive(), 'C');
}

TEST_F(DrivesTest, ADriveThatCannotBeEnteredBeeps) {
  auto panel = CreatePanel(h.platform(), StartUpColourSet0());
  panel->SetShowDrives(true);
  Drive(h, *panel);
  fs::remove_all(drive_a.path());  // the drive's directory is gone
  EXPECT_EQ(Drive(h, *panel, {kHome, kEnter}), 0);
  EXPECT_EQ(ErrorBeeps(h.speaker), 1);
  EXPECT_EQ(panel->CurrentDir(), "C:\\");
  EXPECT_EQ(Drive(h, *panel, {kEsc}), 4);
}

// ---- the status fields and toggles ----

class StatusTest : public PanelTest {
 protected:
  // The colour of a label's first cell, and that every cell of it has it.
  uint8_t LabelAttr(int col, int row, std::string_view text) {
    EXPECT_EQ(RowText(h.screen, row, col, text.size()), text);
    for (size_t i = 1; i < text.size(); ++i)
      EXPECT_EQ(h.screen.At(col + i, row).attr, h.screen.At(col, row).attr) << text;
    return h.screen.At(col, row).attr;
  }
  MainScreenState state;
};

TEST_F(StatusTest, InitialLabelsAndTheFreeSpaceLine) {
  ShowStatusFields(h.screen);
  EXPECT_EQ(LabelAttr(55, 12, "*.*"), 0x19);
  EXPECT_EQ(LabelAttr(60, 12, "*.Archive"), 0x1F);
  EXPECT_EQ(LabelAttr(58, 13, "Name"), 0x1F);
  EXPECT_EQ(LabelAttr(64, 13, "Size"), 0x19);
  EXPECT_EQ(LabelAttr(70, 13, "Date"), 0x19);
  EXPECT_EQ(LabelAttr(62, 14, "On"), 0x19);
  EXPECT_EQ(LabelAttr(66, 14, "Off"), 0x1F);

  h.screen.PutText(1, 25, std::string(80, '#'), 0x07);
  ShowFreeSpace(h.platform());
  EXPECT_EQ(RowText(h.screen, 25, 3, 22), "Free Space:  83,214 MB");
  EXPECT_EQ(h.screen.At(3, 25).attr, 0x1B);
  EXPECT_EQ(h.screen.At(24, 25).attr, 0x1B);
  EXPECT_EQ(h.screen.At(25, 25), (Cell{'#', 0x07}));
}

TEST_F(StatusTest, F5SwitchesToAllFilesAndBack) {
  auto panel = MakePanel();
  Drive(h, *panel, {kEnd, kEnter});  // the panel in C:\FILES\SUB, the process in C:\FILES
  ToggleMask(h.platform(), state, *panel);
  EXPECT_TRUE(state.ShowAllFiles);
  EXPECT_EQ(h.dos->CurrentDir(), "C:\\FILES\\SUB");
  EXPECT_EQ(LabelAttr(55, 12, "*.*"), 0x1F);
  EXPECT_EQ(LabelAttr(60, 12, "*.Archive"), 0x19);
  EXPECT_EQ(RowText(h.screen, 25, 3, 11), "Free Space:");
  MakeFile(h.drive_c() / "FILES" / "SUB" / "NOTES.TXT", 1);
  Drive(h, *panel);
  EXPECT_EQ(Names(*panel), (std::vector<std::string>{"..", "inner.zip", "notes.txt"}));
  EXPECT_EQ(panel->HeaderText(), "C:\\FILES\\SUB\\*.*");

  ToggleMask(h.platform(), state, *panel);
  EXPECT_FALSE(state.ShowAllFiles);
  EXPECT_EQ(LabelAttr(55, 12, "*.*"), 0x19);
  EXPECT_EQ(LabelAttr(60, 12, "*.Archive"), 0x1F);
  Drive(h, *panel);
  EXPECT_EQ(Names(*panel), (std::vector<std::string>{"..", "inner.zip"}));
  EXPECT_EQ(panel->HeaderText(), "C:\\FILES\\SUB\\*.ZIP");
}

TEST_F(StatusTest, F6CyclesTheOrdersAndLeavesDirectoryAndFreeSpace) {
  auto panel = MakePanel();
  Drive(h, *panel, {kEnd, kEnter});
  ShowStatusFields(h.screen);
  h.screen.PutText(3, 25, "untouched", 0x07);
  const std::vector<std::pair<int, std::string>> cycle = {{2, "f.arj"}, {3, "d.arc"}, {1, "a.lzh"}};
  Drive(h, *panel, {kHome, kEnter});
  ASSERT_EQ(h.dos->ChangeDir("C:\\"), dos::Status::kOk);
  for (const auto& [mode, first_file] : cycle) {
    CycleSort(h.platform(), state, *panel);
    EXPECT_EQ(state.SortMode, mode);
    Drive(h, *panel);
    EXPECT_EQ(panel->EntryName(panel->CurrentIndex()), first_file) << mode;
    EXPECT_EQ(LabelAttr(58, 13, "Name"), mode == 1 ? 0x1F : 0x19);
    EXPECT_EQ(LabelAttr(64, 13, "Size"), mode == 2 ? 0x1F : 0x19);
    EXPECT_EQ(LabelAttr(70, 13, "Date"), mode == 3 ? 0x1F : 0x19);
  }
  EXPECT_EQ(h.dos->CurrentDir(), "C:\\");
  EXPECT_EQ(RowText(h.screen, 25, 3, 9), "untouched");
}

TEST_F(StatusTest, F7ListsDrivesThenRemovesThem) {
  auto panel = MakePanel();
  Drive(h, *panel, {kSpace});
  ToggleDrives(h.platform(), state, *panel);
  EXPECT_TRUE(state.ShowDrives);
  EXPECT_EQ(LabelAttr(62, 14, "On"), 0x1F);
  EXPECT_EQ(LabelAttr(66, 14, "Off"), 0x19);
  Drive(h, *panel);
  EXPECT_EQ(panel->MarkedCount(), 0);     // a reread
  EXPECT_EQ(Names(*panel).front(), "D");  // C is the panel's own drive
  EXPECT_EQ(panel->EntryCount(), 8);

  ToggleDrives(h.platform(), state, *panel);
  EXPECT_EQ(LabelAttr(62, 14, "On"), 0x19);
  EXPECT_EQ(LabelAttr(66, 14, "Off"), 0x1F);
  Drive(h, *panel);
  EXPECT_EQ(Names(*panel).front(), "..");
  EXPECT_EQ(panel->EntryCount(), 7);
  EXPECT_EQ(h.dos->CurrentDir(), "C:\\FILES");
}

}  // namespace
}  // namespace zipnav::test
