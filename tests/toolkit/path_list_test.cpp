// The directory-tree picker over a real drive C: what it reads and shows, its keys, its
// budget, and how it ends.
#include "toolkit/path_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/panel_key_table.h"
#include "platform/keyboard/keys.h"
#include "program/colour_sets.h"
#include "tests/support/headless.h"

namespace zipnav::test {
namespace {

// Drive C: \A (\A\A1, \A\A2 (\A\A2\DEEP)), \B, \C (\C\C1), \DOS; current directory \A\A2.
class PathListTest : public ::testing::Test {
 protected:
  PathListTest() {
    for (const char* dir : {"A/A1", "A/A2/DEEP", "B", "C/C1", "DOS"})
      fs::create_directories(h_.drive_c() / dir);
    h_.dos->ChangeDir("C:\\A\\A2");
  }

  PathList::Created Create(size_t tree_bytes = 8000) {
    PathListConfig config;
    config.colours = ColourSet0();
    config.tree_bytes = tree_bytes;
    return PathList::Create(h_.platform(), PanelKeyTable(), config);
  }
  std::vector<std::string> Rows(const PathList& list) const {
    std::vector<std::string> rows;
    for (int i = 0; i < list.RowCount(); ++i) rows.push_back(list.RowPath(i));
    return rows;
  }
  // Runs Process over the keys; false when it still waits for one.
  bool Process(PathList& list, const std::vector<uint16_t>& keys) {
    for (uint16_t k : keys) h_.keyboard.Press(k);
    try {
      list.Process();
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }
  int Beeps() const {
    int beeps = 0;
    for (const Tone& tone : h_.speaker.tones()) beeps += tone.hz == 700;
    return beeps;
  }

  Headless h_;
};

TEST_F(PathListTest, OpensTheWayToTheCurrentDirectoryAndStandsOnIt) {
  PathList::Created created = Create();
  ASSERT_EQ(created.status, PathList::kInitOk);
  PathList& list = *created.list;
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"C:\\", "C:\\A", "C:\\A\\A1", "C:\\A\\A2",
                                                  "C:\\B", "C:\\C", "C:\\DOS"}));
  EXPECT_EQ(list.RowPath(list.CurrentRow()), "C:\\A\\A2");
  EXPECT_EQ(Beeps(), 0);

  EXPECT_FALSE(Process(list, {}));
  const Screen& screen = h_.screen;
  // Frame around columns 7-35, rows 5-22 in the set's frame colour; the highlighted path
  // in the title.
  EXPECT_EQ(screen.At(6, 4), (Cell{0xD5, 0x0F}));
  EXPECT_EQ(screen.At(36, 23), (Cell{0xBE, 0x0F}));
  EXPECT_NE(RowText(screen, 4, 7, 29).find(" C:\\A\\A2 "), std::string::npos);
  // Tree lines: a closed branch with subdirectories shows "+"; the bar is on the name.
  EXPECT_EQ(RowText(screen, 5, 7, 4), " C:\\");
  EXPECT_EQ(RowText(screen, 6, 7, 4), " \xC3\xC4" "A");
  EXPECT_EQ(RowText(screen, 7, 7, 7), " \xB3 \xC3\xC4" "A1");
  EXPECT_EQ(RowText(screen, 8, 7, 7), " \xB3 \xC0+A2");
  EXPECT_EQ(RowText(screen, 10, 7, 4), " \xC3+C");
  EXPECT_EQ(RowText(screen, 11, 7, 6), " \xC0\xC4" "DOS");
  EXPECT_EQ(screen.At(12, 8).attr, 0x70);
  EXPECT_EQ(screen.At(13, 8).attr, 0x70);
  EXPECT_EQ(screen.At(11, 8).attr, 0x07);
  EXPECT_EQ(screen.At(14, 8).attr, 0x07);
  EXPECT_EQ(RowText(screen, 12, 7, 29), std::string(29, ' '));
}

TEST_F(PathListTest, BranchesOpenAndCloseWithTheirKeysAndGiveTheirBytesBack) {
  PathList::Created created = Create();
  PathList& list = *created.list;
  const size_t start_bytes = list.HeldBytes();
  struct Step {
    uint16_t key;
    std::string current;
    int rows;
  };
  const Step steps[] = {
      {key::kRight, "C:\\A\\A2", 8},       // opens A2: DEEP below it
      {key::kRight, "C:\\A\\A2\\DEEP", 8},  // steps into the open branch
      {key::kLeft, "C:\\A\\A2", 8},         // DEEP has nothing to close: to the parent
      {key::kLeft, "C:\\A\\A2", 7},         // closes A2
      {key::kLeft, "C:\\A", 7},
      {key::kSpace, "C:\\A", 5},            // toggles A shut
      {0x0D2B /*+*/, "C:\\A", 7},           // and open again
      {0x0C2D /*-*/, "C:\\A", 5},           // closes it
      {key::kEnd, "C:\\DOS", 5},
      {key::kHome, "C:\\", 5},
      {key::kLeft, "C:\\", 1},              // the root closes too
      {key::kRight, "C:\\", 5},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.current);
    EXPECT_FALSE(Process(list, {step.key}));
    EXPECT_EQ(list.RowPath(list.CurrentRow()), step.current);
    EXPECT_EQ(list.RowCount(), step.rows);
  }
  // Only the root's children are held now: less than at the start.
  EXPECT_LT(list.HeldBytes(), start_bytes);
  EXPECT_EQ(list.HeldBytes(), (3 + 1 + 1 + 1 + 3) + 5 * PathList::kNodeOverhead);
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(PathListTest, EnterPicksTheHighlightedDirectoryAndEveryOtherEndingPicksNothing) {
  struct Case {
    std::vector<uint16_t> keys;
    uint16_t command;
    std::string picked;
  };
  const Case cases[] = {
      {{key::kEnter}, 3, "C:\\A\\A2"},
      {{key::kDown, key::kDown, key::kEnter}, 3, "C:\\C"},
      {{key::kHome, key::kEnter}, 3, "C:\\"},
      {{key::kEsc}, 4, ""},
      {{key::kDel}, 214, ""},   // a command of the shared table
      {{key::kAltM}, 212, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picked);
    PathList::Created created = Create();
    ASSERT_TRUE(Process(*created.list, c.keys));
    EXPECT_EQ(created.list->LastCommand(), c.command);
    EXPECT_EQ(created.list->Picked(), c.picked);
  }
}

TEST_F(PathListTest, ADirectoryGoneSinceItWasReadIsNotPicked) {
  PathList::Created created = Create();
  fs::remove(h_.drive_c() / "B");
  EXPECT_FALSE(Process(*created.list, {key::kDown, key::kEnter}));
  EXPECT_EQ(created.list->Picked(), "");
  EXPECT_EQ(Beeps(), 1);
  ASSERT_TRUE(Process(*created.list, {key::kUp, key::kEnter}));
  EXPECT_EQ(created.list->Picked(), "C:\\A\\A2");
}

TEST_F(PathListTest, WhatDoesNotFitTheBudgetIsLeftOutWithABeep) {
  for (int i = 0; i < 300; ++i)
    fs::create_directories(h_.drive_c() / "MANY" / ("D" + std::to_string(1000 + i)));
  // Each directory takes its name and 6 bytes: the tree as opened takes 65 of 200, and
  // twelve of MANY's 11-byte ones fit in the rest.
  PathList::Created created = Create(200);
  PathList& list = *created.list;
  EXPECT_EQ(list.HeldBytes(), 65u);
  EXPECT_EQ(Beeps(), 0);
  EXPECT_FALSE(Process(list, {key::kEnd}));
  ASSERT_EQ(list.RowPath(list.CurrentRow()), "C:\\MANY");
  EXPECT_FALSE(Process(list, {key::kRight}));
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(list.HeldBytes(), 65u + 12 * 11);
  EXPECT_EQ(list.RowCount(), 8 + 12);
  EXPECT_EQ(list.RowPath(list.CurrentRow() + 1), "C:\\MANY\\D1000");
  // The shown ones can be walked and picked.
  ASSERT_TRUE(Process(list, {key::kDown, key::kEnter}));
  EXPECT_EQ(list.Picked(), "C:\\MANY\\D1000");
}

TEST_F(PathListTest, ADeepHighlightShiftsTheRowsSoItsNameIsWhole) {
  const std::string deep = "L1/L2/L3/L4/L5/L6/L7/L8/L9/L10/L11/L12/LASTNAME";
  fs::create_directories(h_.drive_c() / deep);
  h_.dos->ChangeDir("C:\\L1\\L2\\L3\\L4\\L5\\L6\\L7\\L8\\L9\\L10\\L11\\L12\\LASTNAME");
  PathList::Created created = Create();
  EXPECT_FALSE(Process(*created.list, {}));
  const int row = 5 + created.list->CurrentRow();
  // 13 levels of two cells and a blank put the name past the window; it ends one cell
  // before the frame.
  EXPECT_EQ(RowText(h_.screen, row, 27, 8), "LASTNAME");
  EXPECT_EQ(h_.screen.At(27, row).attr, 0x70);
  EXPECT_EQ(h_.screen.At(35, row).ch, ' ');
}

TEST_F(PathListTest, CreationFailsWithAStatus) {
  EXPECT_EQ(Create(5).status, PathList::kInitNoMemory);  // not even "C:\" fits
  EXPECT_EQ(Create(5).list, nullptr);
  PathListConfig off_screen;
  off_screen.window = Rect{1, 5, 35, 22};
  EXPECT_EQ(PathList::Create(h_.platform(), PanelKeyTable(), off_screen).status,
            PathList::kInitBadWindow);
  PathListConfig no_drive;
  no_drive.drive = 'q';
  EXPECT_EQ(PathList::Create(h_.platform(), PanelKeyTable(), no_drive).status,
            static_cast<int>(dos::Status::kInvalidDrive));
}

}  // namespace
}  // namespace zipnav::test
