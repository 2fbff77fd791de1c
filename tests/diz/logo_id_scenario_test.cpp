// Group logos and the ID line on the description screen, in the whole program with the real
// tools: the picker, placing a logo, the F7 toggle, and F6 rewriting ZIPNAV.SYS.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/tool_session.h"
#include "ui/images.h"
#include "ui/packed_image.h"

namespace zipnav::test {
namespace {

using namespace key;
using Keys = std::vector<uint16_t>;

std::string Pad(std::string text, size_t width = 46) {
  text.resize(width, ' ');
  return text;
}

std::string Numbered(char letter, int count) {
  std::string lines;
  for (int i = 1; i <= count; ++i) lines += std::string(1, letter) + std::to_string(i) + "\r\n";
  return lines;
}

const std::string kSixty(60, 'x');
const std::string kLogos = "Test logos\r\n*\r\nAlpha\r\nA1\r\n" + kSixty + "\r\n#\r\nbetween\r\n" +
                           "*\r\nTall\r\n" + Numbered('T', 16) + "#\r\n" +
                           "*\r\nHuge\r\n" + Numbered('H', 18) + "#\r\n";
const std::string kIdLine = "Checked by Zed";

// A fresh program over DEMO.ZIP (a three-line description), our logo and ID files, run
// through Enter and then the keys.
std::unique_ptr<ToolSession> Described(const Keys& keys, const std::string& id_file = kIdLine + "\r\n",
                                       const std::string& logos = kLogos) {
  auto s = std::make_unique<ToolSession>();
  WriteFile(s->c() / "DOS" / "ZIPNAV.GRP", logos);
  WriteFile(s->c() / "DOS" / "ZIPNAV.SYS", id_file);
  MakeZip(*s, "DEMO.ZIP", {{"FILE_ID.DIZ", "one\r\ntwo\r\nthree\r\n"}});
  s->Press({kEnter});
  for (uint16_t key : keys) s->Press({key});
  s->RunToWait();
  return s;
}

std::vector<std::string> AreaRows(const Screen& screen) {
  std::vector<std::string> rows;
  for (int row = 6; row <= 22; ++row) rows.push_back(AreaRow(screen, row));
  return rows;
}

TEST(GroupLogoPicker, ListsTheLogosOnTheRightInColourSetTwo) {
  const auto s = Described({kF4});
  const Screen& screen = s->screen();
  EXPECT_EQ(screen.At(56, 3), (Cell{0xD5, 0x4C})) << ScreenText(screen);
  EXPECT_EQ(screen.At(76, 23), (Cell{0xBE, 0x4C}));
  EXPECT_EQ(RowText(screen, 4, 57, 19), Pad("   1. Alpha", 19));
  EXPECT_EQ(RowText(screen, 5, 57, 19), Pad("   2. Tall", 19));
  EXPECT_EQ(RowText(screen, 6, 57, 19), Pad("   3. Huge", 19));
  EXPECT_EQ(screen.At(57, 4).attr, 0x3E);  // the bar on item 1
  EXPECT_EQ(screen.At(75, 4).attr, 0x3E);
  EXPECT_EQ(screen.At(57, 5).attr, 0x4F);
  EXPECT_EQ(screen.At(57, 22), (Cell{' ', 0x4F}));
  EXPECT_EQ(screen.At(77, 10).attr, 0x08);  // the see-through shadow
  EXPECT_EQ(screen.At(78, 24).attr, 0x08);
}

TEST(GroupLogoPicker, TypedLettersSearchFromTheItemAfterTheBar) {
  const struct {
    std::string typed;
    int row;
  } cases[] = {{"h", 6}, {"T", 5}, {"a", 4}, {"tt", 5}, {"hh", 6}, {"z", 4}, {"3", 6}};
  for (const auto& c : cases) {
    Keys keys = {kF4};
    for (char ch : c.typed) keys.push_back(BiosCodeOfChar(static_cast<uint8_t>(ch)));
    const auto s = Described(keys);
    for (int row = 4; row <= 6; ++row)
      EXPECT_EQ(s->screen().At(58, row).attr, row == c.row ? 0x3E : 0x4F) << c.typed << " row " << row;
  }
}

TEST(GroupLogoPicker, AChosenLogoReplacesTheWholeTextArea) {
  const auto shown = Described({});
  // Also over text typed before, and from modify mode's F6.
  for (const Keys& keys : {Keys{kF4, kEnter}, Keys{kF5, BiosCodeOfChar('q'), kF6, kEnter, kEsc}}) {
    const auto s = Described(keys);
    std::vector<std::string> expected(17, "");
    expected[0] = "A1";
    expected[1] = std::string(46, 'x');
    EXPECT_EQ(AreaRows(s->screen()), expected) << ScreenText(s->screen());
    // The header row and the key box are as before; the picker has gone.
    EXPECT_EQ(RowText(s->screen(), 4, 6, 46), RowText(shown->screen(), 4, 6, 46));
    for (int row = 2; row <= 24; ++row)
      EXPECT_EQ(RowText(s->screen(), row, 53, 28), RowText(shown->screen(), row, 53, 28)) << row;
  }
}

TEST(GroupLogoPicker, KeysThatEndItWithoutAChoiceChangeNothing) {
  const std::vector<Cell> shown = Described({})->screen().SaveAll().cells;
  for (const uint16_t key : {kEsc, kF2, kF10, kDel, key::Alt('r')}) {
    const auto s = Described({kF4, kDown, key});
    EXPECT_EQ(s->screen().SaveAll().cells, shown) << std::hex << key;
  }
}

TEST(GroupLogoPicker, ScrollsThroughTheFirstTwoHundredLogos) {
  std::string many;
  for (int i = 1; i <= 250; ++i)
    many += "*\r\nLogo " + std::to_string(i) + "\r\npicture " + std::to_string(i) + "\r\n#\r\n";
  const auto last = Described({kF4, kEnd}, kIdLine + "\r\n", many);
  EXPECT_EQ(RowText(last->screen(), 22, 57, 19), Pad(" 200. Logo 200", 19)) << ScreenText(last->screen());
  EXPECT_EQ(last->screen().At(58, 22).attr, 0x3E);
  EXPECT_EQ(RowText(last->screen(), 4, 57, 19), Pad(" 182. Logo 182", 19));
  const auto paged = Described({kF4, kPgDn}, kIdLine + "\r\n", many);
  EXPECT_EQ(paged->screen().At(58, 22).attr, 0x3E) << ScreenText(paged->screen());
  EXPECT_EQ(RowText(paged->screen(), 22, 57, 19), Pad("  20. Logo 20", 19));

  const auto placed = Described({kF4, kEnd, kDown, kEnter}, kIdLine + "\r\n", many);
  EXPECT_EQ(AreaRow(placed->screen(), 6), "picture 200");
}

TEST(DescriptionScreen, HelpAndGreetingsCoverTheScreenUntilAKey) {
  const struct {
    const char* what;
    Keys before, keys;
    std::span<const uint8_t> image;
  } cases[] = {
      {"F1 in view mode", {}, {kF1}, DescriptionHelpImage()},
      {"F8 in view mode", {}, {kF8}, GreetingsImage()},
      {"F1 in modify mode: the main screen's help", {kF5}, {kF5, kF1}, MainHelpImage()},
  };
  for (const auto& c : cases) {
    const auto under = Described(c.before);
    Screen expected = under->screen();
    DrawPackedImage(expected, c.image, c.image.size(), 160);
    const auto s = Described(c.keys);
    EXPECT_EQ(s->screen().SaveAll().cells, expected.SaveAll().cells) << c.what;
    Keys and_back = c.keys;
    and_back.push_back(kEnter);
    EXPECT_EQ(Described(and_back)->screen().SaveAll().cells, under->screen().SaveAll().cells) << c.what;
  }
}

Keys Typed(std::string_view text) {
  Keys keys;
  for (char ch : text) keys.push_back(BiosCodeOfChar(static_cast<uint8_t>(ch)));
  return keys;
}

Keys Join(std::initializer_list<Keys> parts) {
  Keys keys;
  for (const Keys& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

TEST(IdLineToggle, ShowsTheIdLineBelowTheLastTextAndTakesItBack) {
  const struct {
    const char* what;
    Keys keys;
    int row;  // where the ID line shows; 0: nowhere
  } cases[] = {
      {"three loaded lines", {kF7}, 9},
      {"a second F7 takes it back", {kF7, kF7}, 0},
      {"a logo of 16 lines", {kF4, kDown, kEnter, kF7}, 22},
      {"a logo taller than the area: nothing", {kF4, kDown, kDown, kEnter, kF7}, 0},
      {"a logo placed after the toggle: below the logo", {kF7, kF4, kEnter, kF7}, 8},
      {"a line typed below the loaded ones: below it",
       Join({{kF5, kDown, kDown, kDown, kDown, kDown}, Typed("Typed"), {kEsc, kF7}}), 12},
      {"the shown line typed over: the next F7 shows it anew below",
       Join({{kF7, kF5, kDown, kDown, kDown}, Typed("X"), {kEsc, kF7}}), 10},
  };
  for (const auto& c : cases) {
    const auto s = Described(c.keys);
    for (int row = 6; row <= 22; ++row) {
      const bool id_here = AreaRow(s->screen(), row) == kIdLine;
      EXPECT_EQ(id_here, row == c.row) << c.what << ", row " << row;
    }
  }
  // With 17 rows of a tall logo the toggle writes nothing at all.
  const auto huge = Described({kF4, kDown, kDown, kEnter});
  const auto toggled = Described({kF4, kDown, kDown, kEnter, kF7});
  EXPECT_EQ(toggled->screen().SaveAll().cells, huge->screen().SaveAll().cells);
}

// The sysop's own work around the toggle: a logo, a typed line, F7 twice; every cell of the
// text area is as it was before the first F7.
TEST(IdLineToggle, TwiceLeavesEveryTypedLineAsItWas) {
  const Keys work = Join({{kF4, kEnter, kF5, kDown, kDown}, Typed("Uploaded by the sysop"), {kEsc}});
  const auto before = Described(work);
  const auto shown = Described(Join({work, {kF7}}));
  EXPECT_EQ(AreaRow(shown->screen(), 8), "Uploaded by the sysop") << ScreenText(shown->screen());
  EXPECT_EQ(AreaRow(shown->screen(), 9), kIdLine);
  const auto twice = Described(Join({work, {kF7, kF7}}));
  EXPECT_EQ(twice->screen().Save(Rect{6, 6, 51, 22}).cells,
            before->screen().Save(Rect{6, 6, 51, 22}).cells);
  EXPECT_EQ(AreaRow(twice->screen(), 6), "A1");
}

TEST(IdLineToggle, StartsAgainOnTheNextArchive) {
  ToolSession s;
  WriteFile(s.c() / "DOS" / "ZIPNAV.SYS", kIdLine + "\r\n");
  MakeZip(s, "A.ZIP", {{"FILE_ID.DIZ", "a\r\n"}});
  MakeZip(s, "B.ZIP", {{"FILE_ID.DIZ", "b1\r\nb2\r\n"}});
  s.Press({kEnter, kF7, kEsc, BiosCodeOfChar('n'), kDown, kEnter, kF7});
  s.RunToWait();
  EXPECT_EQ(RowText(s.screen(), 1, 1, 7), "[B.ZIP]");
  EXPECT_EQ(AreaRow(s.screen(), 8), kIdLine);
}

// The files of C:\DOS, to see that nothing is left behind.
std::vector<std::string> DosFiles(ToolSession& s) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(s.c() / "DOS"))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(IdLineEditor, EditsTheLineInAPopupAndShowsTheNewOne) {
  const auto s = Described({kF6}, "Old ID\r\nsecond line\r\n");
  const Screen& screen = s->screen();
  EXPECT_EQ(RowText(screen, 13, 31, 19), "Enter New ID String") << ScreenText(screen);
  EXPECT_EQ(RowText(screen, 14, 18, 46), Pad("Old ID"));
  EXPECT_EQ(screen.At(18, 14).attr, 0x1F);
  EXPECT_EQ(screen.At(17, 14).attr, 0x1F);
  EXPECT_EQ(screen.CursorCol(), 18);
  EXPECT_EQ(screen.GetCursorShape(), CursorShape::Normal);
  // Until the input ends, the file is as it was.
  EXPECT_EQ(s->Read("C:\\DOS\\ZIPNAV.SYS"), "Old ID\r\nsecond line\r\n");
}

TEST(IdLineEditor, RewritesZipnavSysWithWhatTheFieldHolds) {
  const struct {
    const char* what;
    Keys keys;
    std::string file;
  } cases[] = {
      {"typed over, Enter", {'N', 'e', 'w', kEnter}, "New ID\r\n"},
      {"Esc stores the change too", {kRight, kRight, kRight, kRight, kRight, 'Q', kEsc}, "Old IQ\r\n"},
      {"unchanged: the first line alone", {kEnter}, "Old ID\r\n"},
      {"cleared: only CR LF", {kDel, kDel, kDel, kDel, kDel, kDel, kEnter}, "\r\n"},
      // Ctrl+A, Ctrl+I (a Tab character), Alt+Q and Alt+keypad 27 (Esc) type nothing.
      {"only printable characters typed", {0x1E01, 0x1709, 0x1000, 0x001B, 'N', kEnter}, "Nld ID\r\n"},
  };
  for (const auto& c : cases) {
    Keys keys = {kF6};
    for (uint16_t key : c.keys)
      keys.push_back(key >= 0x20 && key < 0x100 ? BiosCodeOfChar(static_cast<uint8_t>(key)) : key);
    const auto before = Described({}, "Old ID\r\nsecond line\r\n");
    const auto s = Described(keys, "Old ID\r\nsecond line\r\n");
    EXPECT_EQ(s->Read("C:\\DOS\\ZIPNAV.SYS"), c.file) << c.what;
    const std::string id = c.file.substr(0, c.file.size() - 2);
    EXPECT_EQ(RowText(s->screen(), 4, 6, 46), Pad(id)) << c.what;
    EXPECT_EQ(s->screen().At(6, 4).attr, id.empty() ? 0x0E : 0x0F) << c.what;
    EXPECT_EQ(s->screen().At(51, 4).attr, id.size() == 46 ? 0x0F : 0x0E) << c.what;
    EXPECT_EQ(DosFiles(*s), DosFiles(*before)) << c.what;
  }
}

TEST(IdLineEditor, AnIdFileThatCannotBeWrittenSaysSoAndTheWorkGoesOn) {
  auto run = [](const Keys& more) {
    auto s = std::make_unique<ToolSession>();
    const fs::path id_file = s->c() / "DOS" / "ZIPNAV.SYS";
    WriteFile(id_file, "Old ID\r\n");
    fs::permissions(id_file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    MakeZip(*s, "DEMO.ZIP", {{"FILE_ID.DIZ", "one\r\n"}});
    s->Press({kEnter, kF5, kDown});
    s->Type("Unsaved text");
    s->Press({kEsc, kF6, kDel, kDel, kDel, kDel, kDel, kDel});
    s->Type("New ID");
    s->Press({kEnter});
    for (uint16_t key : more) s->Press({key});
    s->RunToWait();  // the program goes on
    EXPECT_EQ(ReadHostFile(id_file), "Old ID\r\n");
    return s;
  };
  const auto popup = run({});
  EXPECT_EQ(RowText(popup->screen(), 13, 37, 6), "ERROR!") << ScreenText(popup->screen());
  EXPECT_EQ(RowText(popup->screen(), 14, 9, 62),
            " ZIPNAV.SYS cannot be written: the new ID line lasts this run ");
  const std::vector<Tone>& tones = popup->h().speaker.tones();
  ASSERT_GE(tones.size(), 2u);
  EXPECT_EQ(tones[tones.size() - 2].hz, 100u) << "the error tone ends 200 Hz, 100 Hz, silence";

  const auto after = run({kEnter});
  EXPECT_EQ(AreaRow(after->screen(), 7), "Unsaved text") << ScreenText(after->screen());
  EXPECT_EQ(AreaRow(after->screen(), 6), "one");
  EXPECT_EQ(RowText(after->screen(), 4, 6, 46), Pad("New ID"));
}

}  // namespace
}  // namespace zipnav::test
