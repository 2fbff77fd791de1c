#include "program/popup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard/keys.h"
#include "tests/support/headless.h"

namespace zipnav {
namespace {

using test::Headless;
using test::RowText;
using test::ScriptExhausted;

// A screen where every cell differs, so a cell given back wrongly shows.
void FillPattern(Screen& screen) {
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenColumns; ++col)
      screen.Put(col, row, Cell{static_cast<uint8_t>('A' + (col + row) % 26),
                                static_cast<uint8_t>((col * 7 + row) & 0x7F)});
}

class PopupTest : public ::testing::Test {
 protected:
  Headless h;
  Ui ui{h.platform()};
  Screen& screen = h.screen;
};

struct Geometry {
  const char* name;
  Rect interior;
  std::string title;
  int title_col;
  int set;
};

// Frame, title and shadow of an open popup as the toolkit must draw them.
void ExpectPopupDrawn(const Screen& screen, const Screen::Saved& before, const Geometry& g,
                      const ColourSet& set) {
  const Rect in = g.interior;
  const uint8_t frame = set.Colour(ColourSet::kFrame);
  EXPECT_EQ(screen.At(in.x1 - 1, in.y1 - 1), (Cell{0xD5, frame}));
  EXPECT_EQ(screen.At(in.x2 + 1, in.y1 - 1), (Cell{0xB8, frame}));
  EXPECT_EQ(screen.At(in.x1 - 1, in.y2 + 1), (Cell{0xD4, frame}));
  EXPECT_EQ(screen.At(in.x2 + 1, in.y2 + 1), (Cell{0xBE, frame}));
  for (int row = in.y1; row <= in.y2; ++row) {
    EXPECT_EQ(screen.At(in.x1 - 1, row), (Cell{0xB3, frame}));
    EXPECT_EQ(screen.At(in.x2 + 1, row), (Cell{0xB3, frame}));
  }
  const int title_end = g.title_col + static_cast<int>(g.title.size()) - 1;
  for (int col = in.x1; col <= in.x2; ++col) {
    EXPECT_EQ(screen.At(col, in.y2 + 1), (Cell{0xCD, frame}));
    if (col < g.title_col || col > title_end) {
      EXPECT_EQ(screen.At(col, in.y1 - 1), (Cell{0xCD, frame})) << "col " << col;
    }
  }
  EXPECT_EQ(RowText(screen, in.y1 - 1, g.title_col, static_cast<int>(g.title.size())), g.title);
  for (int col = g.title_col; col <= title_end; ++col)
    EXPECT_EQ(screen.At(col, in.y1 - 1).attr, set.Colour(ColourSet::kTitle));

  auto old = [&](int col, int row) {
    return before.cells[static_cast<size_t>((row - 1) * kScreenColumns + col - 1)];
  };
  auto expect_shadow = [&](int col, int row) {
    if (col > kScreenColumns || row > kScreenRows) return;
    EXPECT_EQ(screen.At(col, row), (Cell{old(col, row).ch, set.Colour(ColourSet::kShadow)}))
        << "shadow at " << col << "," << row;
  };
  for (int row = in.y1; row <= in.y2 + 1; ++row) {
    expect_shadow(in.x2 + 2, row);
    expect_shadow(in.x2 + 3, row);
  }
  for (int col = in.x1 + 1; col <= in.x2 + 3; ++col) expect_shadow(col, in.y2 + 2);
  // Nothing outside frame and shadow is touched.
  auto expect_untouched = [&](int col, int row) {
    if (col > kScreenColumns || row > kScreenRows) return;
    EXPECT_EQ(screen.At(col, row), old(col, row)) << "outside at " << col << "," << row;
  };
  expect_untouched(in.x2 + 4, in.y1);
  expect_untouched(in.x1, in.y2 + 3);
  expect_untouched(in.x1 - 1, in.y2 + 2);
  expect_untouched(in.x2 + 2, in.y1 - 1);
}

TEST_F(PopupTest, FrameTitleAndShadowWhereTheyBelong) {
  const Geometry cases[] = {
      {"password prompt", {33, 14, 47, 14}, "  Password   ", 34, 2},
      {"exit question", {29, 14, 51, 14}, "Exit Program", 34, 2},
      {"not a zip", {27, 12, 52, 15}, "Error!", 37, 2},
      {"hidden help", {27, 12, 53, 18}, "Secret Help!", 34, 2},
      // A title never spills past the frame, so closing can give back every cell.
      {"title wider than the interior", {30, 5, 33, 6}, "Long", 30, 1},
      {"shadow off the right edge", {60, 20, 79, 24}, "Edge", 68, 0},
  };
  for (const Geometry& g : cases) {
    SCOPED_TRACE(g.name);
    FillPattern(screen);
    const Screen::Saved before = screen.SaveAll();
    const std::string title = g.title == "Long" ? "Long title" : g.title;
    OpenPopup(ui, g.interior.x1, g.interior.y1, g.interior.x2, g.interior.y2, title, g.set);
    ExpectPopupDrawn(screen, before, g, ui.colour_sets[static_cast<size_t>(g.set)]);
    ClosePopup(ui);
    EXPECT_EQ(screen.SaveAll().cells, before.cells);
  }
}

TEST_F(PopupTest, CentredMessageWritesItsTextInTheOneRowInterior) {
  FillPattern(screen);
  ShowCenteredMessage(ui, 7, "  Password   ", " [           ]", 2);
  EXPECT_EQ(RowText(screen, 14, 32, 17), "\xB3 [           ] \xB3");
  EXPECT_EQ(screen.At(34, 14), (Cell{'[', 0x4F}));
  EXPECT_EQ(screen.At(46, 14), (Cell{']', 0x4F}));
  EXPECT_EQ(screen.At(47, 14), (Cell{' ', 0x4F}));
  EXPECT_EQ(screen.GetCursorShape(), CursorShape::Hidden);
  EXPECT_EQ(screen.Window(), (Rect{33, 14, 47, 14}));
}

TEST_F(PopupTest, ClosingGivesBackCellsTextWindowAndCursorAndClicksOnce) {
  FillPattern(screen);
  screen.SetWindow(Rect{3, 4, 70, 20});
  screen.SetTextAttr(0x1E);
  screen.SetCursor(12, 9);
  screen.SetCursorShape(CursorShape::Block);
  const Screen::Saved before = screen.SaveAll();

  OpenPopup(ui, 20, 6, 50, 10, "Step", 1);
  EXPECT_EQ(screen.Window(), (Rect{20, 6, 50, 10}));
  EXPECT_EQ(screen.TextAttr(), 0x1F);
  EXPECT_EQ(screen.CursorCol(), 20);
  EXPECT_EQ(screen.CursorRow(), 6);
  screen.Write("some output that runs on");
  h.speaker.Clear();
  ClosePopup(ui);

  EXPECT_EQ(screen.SaveAll().cells, before.cells);
  EXPECT_EQ(screen.Window(), (Rect{3, 4, 70, 20}));
  EXPECT_EQ(screen.TextAttr(), 0x1E);
  EXPECT_EQ(screen.CursorCol(), 12);
  EXPECT_EQ(screen.CursorRow(), 9);
  EXPECT_EQ(screen.GetCursorShape(), CursorShape::Block);
  EXPECT_EQ(h.speaker.Clicks(), 1);
  EXPECT_EQ(ui.popup, nullptr);
}

TEST_F(PopupTest, SecondSlotStacksOnTheGeneralOne) {
  FillPattern(screen);
  const Screen::Saved before = screen.SaveAll();
  OpenPopup(ui, 10, 5, 60, 15, "Repacking", 2);
  const Screen::Saved with_first = screen.SaveAll();
  OpenSecondPopup(ui, 20, 8, 50, 9, "Step", 1);
  EXPECT_NE(ui.second_popup, nullptr);
  CloseSecondPopup(ui);
  EXPECT_EQ(screen.SaveAll().cells, with_first.cells);
  EXPECT_EQ(screen.Window(), (Rect{10, 5, 60, 15}));
  ClosePopup(ui);
  EXPECT_EQ(screen.SaveAll().cells, before.cells);
}

TEST_F(PopupTest, AWindowKeepsTheColourSetItWasMadeWith) {
  OpenPopup(ui, 10, 5, 20, 6, "", 0);
  EXPECT_EQ(screen.At(9, 4).attr, 0x0F);
  ui.colour_sets[0].SetPair(ColourSet::kFrame, 0x0E, 0x0E);
  ClosePopup(ui);
  OpenPopup(ui, 10, 5, 20, 6, "", 0);
  EXPECT_EQ(screen.At(9, 4).attr, 0x0E);
  ClosePopup(ui);
}

TEST(OpeningSteps, GrowFromTheMiddleToTheFrame) {
  struct Case {
    Rect frame;
    size_t boxes;  // half the longer side; past ten, two steps at a time plus the last
  };
  const Case cases[] = {
      {{32, 13, 48, 15}, 8},   // 17 wide: 8 steps
      {{28, 13, 52, 15}, 7},   // 25 wide: 12 steps, 1,3,..,11 and 12
      {{26, 11, 54, 19}, 8},   // 29 wide: 14 steps
      {{10, 5, 13, 18}, 7},    // taller than wide: 14 rows, 7 steps
      {{5, 5, 6, 6}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame.x2 - c.frame.x1 + 1);
    const std::vector<Rect> boxes = OpeningSteps(c.frame);
    ASSERT_EQ(boxes.size(), c.boxes);
    EXPECT_EQ(boxes.back(), c.frame);
    for (size_t i = 0; i < boxes.size(); ++i) {
      const Rect& b = boxes[i];
      EXPECT_GE(b.x1, c.frame.x1);
      EXPECT_LE(b.x2, c.frame.x2);
      EXPECT_GE(b.y1, c.frame.y1);
      EXPECT_LE(b.y2, c.frame.y2);
      EXPECT_GE(b.x2 - b.x1, 1);  // room for a frame
      EXPECT_GE(b.y2 - b.y1, 1);
      if (i > 0) {
        EXPECT_LE(b.x1, boxes[i - 1].x1);
        EXPECT_GE(b.x2, boxes[i - 1].x2);
      }
    }
  }
}

TEST_F(PopupTest, EffectsPauseTenMillisecondsPerStep) {
  const uint64_t start = h.clock.now_ms();
  OpenPopup(ui, 33, 14, 47, 14, "  Password   ", 2);  // frame 17 wide: 8 boxes
  EXPECT_EQ(h.clock.now_ms() - start, 80u);
  ClosePopup(ui);  // seven smaller boxes, then the click
  EXPECT_EQ(h.clock.now_ms() - start, 80u + 70u + 2u);
}

TEST_F(PopupTest, FixedMessagesFillTheirRowsAndClickTwiceAfterTheKey) {
  struct Case {
    const char* name;
    void (*show)(Ui&);
    int first_row;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"not a zip", ShowNotZipError, 12,
       {"The file you have selected", "does not have the  correct",
        ".ZIP extension. Please try", "a proper ZIP type file.   "}},
      {"hidden help", ShowHiddenHelp, 12,
       {"ALT+A - Add file to ZIP    ", "ALT+C - Create new ZIP     ",
        "ALT+H - This Help Screen!  ", "ALT+R - Rename chosen File ",
        "ALT+M - Move a file to ??? ", "ALT+T - Add VEXOR to ZIP!  ",
        "ALT+V - View Int Text File ", "CTRL+J - Mark/Unmark All   ",
        "  or ALT+ENTER, CTRL+ENTER"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillPattern(screen);
    const Screen::Saved before = screen.SaveAll();
    h.speaker.Clear();
    // With no key scripted the popup stays open for a look.
    EXPECT_THROW(c.show(ui), ScriptExhausted);
    for (size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(RowText(screen, c.first_row + static_cast<int>(i), 27,
                        static_cast<int>(c.rows[i].size())),
                c.rows[i]);
    EXPECT_EQ(screen.GetCursorShape(), CursorShape::Hidden);
    const std::vector<test::Tone> attention = {{h.clock.now_ms() - 200, 220},
                                               {h.clock.now_ms(), 0}};
    EXPECT_EQ(h.speaker.tones(), attention);
    ui.popup.reset();

    screen.Restore(before);
    h.keyboard.Press(key::kF1);
    c.show(ui);
    EXPECT_EQ(screen.SaveAll().cells, before.cells);
    EXPECT_EQ(h.speaker.Clicks(), 2);
  }
}

TEST_F(PopupTest, ModifyOnlyNoticeStaysOpenInTheBlueSet) {
  ShowModifyOnlyNotice(ui);
  EXPECT_EQ(RowText(screen, 12, 10, 38), " You have just pressed a key that can ");
  EXPECT_EQ(RowText(screen, 13, 10, 38), " only be used when you're in MODIFY!! ");
  EXPECT_EQ(screen.At(10, 12).attr, 0x1F);
  EXPECT_EQ(RowText(screen, 11, 26, 6), "Sorry!");
  EXPECT_NE(ui.popup, nullptr);
}

TEST_F(PopupTest, AskYesNoTakesYNAndEscAsNoAndClicksEveryCharacter) {
  struct Case {
    std::vector<uint16_t> keys;
    bool answer;
    int clicks;
  };
  const Case cases[] = {
      {{0x1559 /*Y*/}, true, 1},
      {{0x1579 /*y*/}, true, 1},
      {{0x314E /*N*/}, false, 1},
      {{0x316E /*n*/}, false, 1},
      {{key::kEsc}, false, 1},
      {{key::kEnter, 0x1E61 /*a*/, 0x316E}, false, 3},
      {{key::kF1, 0x1579}, true, 3},  // an extended key is two characters
      // Whose scan codes are no answer: Shift+F6 (0x59 'Y'), Alt+2 (0x79 'y'), Alt+F7 (0x6E 'n').
      {{0x5900, 0x7900, 0x6E00, 0x316E}, false, 7},
  };
  for (const Case& c : cases) {
    h.speaker.Clear();
    for (uint16_t k : c.keys) h.keyboard.Press(k);
    EXPECT_EQ(AskYesNo(ui), c.answer);
    EXPECT_EQ(h.speaker.Clicks(), c.clicks);
    EXPECT_EQ(h.keyboard.Pending(), 0u);
  }
}

}  // namespace
}  // namespace zipnav
