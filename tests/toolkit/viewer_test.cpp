// The text viewer on the headless platform, driven by keys over real files on drive C.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/keyboard/keys.h"
#include "program/colour_sets.h"
#include "tests/support/headless.h"
#include "toolkit/browser.h"
#include "ui/text_viewer.h"

namespace zipnav {
namespace {

namespace fs = std::filesystem;
using test::ReadHostFile;
using test::RowText;

// The text rows inside the frame: the status line is row 1 and the frame takes rows 2 and 24.
// kRows is 23 - 3 + 1, so the three change together.
constexpr int kFirstRow = 3, kLastRow = 23, kRows = 21;

// "Line 0001 ...": a numbered line, easy to recognise on screen.
std::string NumberedLine(int n) {
  // Four digits keep the lines the same length, 43 characters, up to number 9999. Larger numbers
  // only make the line longer, and six digits still fit the array.
  char text[64];
  std::snprintf(text, sizeof text, "Line %04d of a file larger than the buffer.", n);
  return text;
}

// Each line takes 45 bytes with its line end while the number has four digits, so 2000 lines make
// 90000 bytes, more than five buffers of 16384.
std::string NumberedFile(int lines) {
  std::string text;
  for (int n = 1; n <= lines; ++n) text += NumberedLine(n) + "\r\n";
  return text;
}

class Viewer : public testing::Test {
 protected:
  // Makes missing parent directories and replaces an existing file. The temporary stream closes at
  // the end of its statement, so the contents are on disk before the path is returned.
  fs::path Write(const std::string& name, const std::string& contents) {
    const fs::path path = h.drive_c() / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }
  // Runs the viewer until it returns (true) or the keys run out (false), where the screen
  // then shows the state it is in.
  bool Run(const std::string& path) {
    // Running out of keys is the normal way to stop the viewer in the middle and look at the
    // screen. Other exceptions pass through and fail the test.
    try {
      OpenTextViewer(ui, path);
      return true;
    } catch (const test::ScriptExhausted&) {
      return false;
    }
  }
  void Press(std::initializer_list<uint16_t> keys) {
    for (uint16_t k : keys) h.keyboard.Press(k);
  }
  // Answers one prompt. An empty text presses Enter alone, which accepts whatever the prompt
  // offers.
  void Answer(const std::string& text) {
    h.keyboard.Type(text);
    h.keyboard.Press(key::kEnter);
  }
  // Columns 2 to 79, the row without its frame.
  std::string Row(int row) { return RowText(h.screen, row, 2, 78); }
  std::string Status() { return RowText(h.screen, 1); }
  // The number after "Line " in the status line.
  int LineShown() { return std::stoi(RowText(h.screen, 1, 64, 8)); }
  // stoi stops at the blanks after the number, and throws if there is no number at this place.
  int ColShown() { return std::stoi(RowText(h.screen, 1, 76, 5)); }
  // Looks at the tones since the speaker was last cleared, so a test that already made it beep
  // must call Clear before the Run it wants to judge.
  bool Beeped() {
    for (const test::Tone& t : h.speaker.tones())
      if (t.hz == 700) return true;
    return false;
  }

  // Declared before ui, which is built from its platform.
  test::Headless h;
  Ui ui{h.platform()};
};

// Also cuts a longer text to the width, as the window does with a line that runs past its right
// edge.
std::string Padded(std::string text, size_t width = 78) {
  text.resize(width, ' ');
  return text;
}

TEST_F(Viewer, StatusLineShowsNameLineAndColumnAtTheirPlaces) {
  Write("ZIPNAV.TMP/README.TXT", NumberedFile(50));
  Press({key::kDown, key::kDown, key::kRight, key::kRight, key::kRight});
  EXPECT_FALSE(Run("C:\\ZIPNAV.TMP\\README.TXT"));

  std::string expected(80, ' ');
  expected.replace(2, 10, "README.TXT");
  expected.replace(58, 6, "Line 3");
  expected.replace(71, 5, "Col 4");
  EXPECT_EQ(Status(), expected);
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(h.screen.At(col, 1).attr, 0x0F) << col;
}

TEST(ViewerStatusLine, FieldsLandOnTheirColumns) {
  struct Case {
    std::string name;
    bool busy;
    uint64_t line, column;
    std::string expected;
  };
  // The parameter names are screen columns, one more than the offsets used below. Each field
  // overwrites as many characters as it has, so the line stays 80 long.
  auto line = [](std::string at3, std::string at36, std::string at64, std::string at76) {
    std::string s = "  x                                                       Line x       Col x    ";
    s.replace(2, at3.size(), at3);
    if (!at36.empty()) s.replace(35, at36.size(), at36);
    s.replace(63, at64.size(), at64);
    s.replace(75, at76.size(), at76);
    return s;
  };
  // The name is what follows the last backslash, with its case kept. The column is passed counting
  // from 0 and shown from 1, so 41 reads 42, while the line number is shown as passed.
  const Case cases[] = {
      {"c:\\file_id.diz", false, 1, 0, line("file_id.diz", "", "1", "1")},
      {"D:\\A\\B\\LONGNAME.TXT", true, 123456, 41, line("LONGNAME.TXT", "Working...", "123456", "42")},
      {"NOPATH", false, 7, 9, line("NOPATH", "", "7", "10")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ViewerStatusLine(c.name, c.busy, c.line, c.column), c.expected);
    EXPECT_EQ(ViewerStatusLine(c.name, c.busy, c.line, c.column).size(), 80u);
  }
}

TEST_F(Viewer, WindowFillsTheScreenBelowTheStatusLine) {
  Write("A.TXT", "hello\n");
  EXPECT_FALSE(Run("C:\\A.TXT"));
  EXPECT_EQ(h.screen.At(1, 2).ch, 0xD5);
  EXPECT_EQ(h.screen.At(80, 2).ch, 0xB8);
  EXPECT_EQ(h.screen.At(1, 24).ch, 0xD4);
  EXPECT_EQ(h.screen.At(80, 24).ch, 0xBE);
  // A title would break the horizontal line in the middle of the top frame.
  EXPECT_EQ(h.screen.At(40, 2).ch, 0xCD) << "no title";
  EXPECT_EQ(Row(kFirstRow), Padded("hello"));
  EXPECT_EQ(Row(kLastRow), Padded(""));
}

// Moving through a file five times the buffer, with the cursor keys and their WordStar
// twins.
TEST_F(Viewer, MovesByLinePageAndToEitherEnd) {
  constexpr int kLines = 2000;
  Write("BIG.TXT", NumberedFile(kLines));
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    int top;
  };
  // Ctrl+Q is the first of two keys; the key after it selects the command, so Ctrl+C alone is page
  // down but after Ctrl+Q goes to the end of the file.
  const uint16_t ctrl_q = key::Ctrl('Q');
  const Case cases[] = {
      {"down", {key::kDown, key::kDown, key::kDown}, 4},
      {"ctrl x, ctrl z", {key::Ctrl('X'), key::Ctrl('Z')}, 3},
      {"up at the top stays", {key::kUp, key::Ctrl('E'), key::Ctrl('W')}, 1},
      {"page down", {key::kPgDn, key::Ctrl('C')}, 1 + 2 * kRows},
      {"page up", {key::kPgDn, key::kPgDn, key::kPgUp}, 1 + kRows},
      {"end of file", {key::kCtrlPgDn}, kLines - kRows + 1},
      {"end of file, wordstar", {ctrl_q, key::Ctrl('C')}, kLines - kRows + 1},
      {"down stops with the last line on top", {key::kCtrlPgDn, key::kDown, key::kPgDn, key::kDown}, kLines},
      {"up from the end", {key::kCtrlPgDn, key::kUp, key::Ctrl('R')}, kLines - 2 * kRows},
      {"back to the start", {key::kCtrlPgDn, key::kCtrlPgUp}, 1},
      {"start, wordstar", {key::kPgDn, ctrl_q, key::Ctrl('R')}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint16_t k : c.keys) h.keyboard.Press(k);
    EXPECT_FALSE(Run("C:\\BIG.TXT"));
    EXPECT_EQ(LineShown(), c.top);
    EXPECT_EQ(Row(kFirstRow), Padded(NumberedLine(c.top)));
    // With the last line on top there is nothing below it, so the check falls back to that same
    // row. Otherwise it looks at row 23.
    const int bottom = std::min(c.top + kRows - 1, kLines);
    EXPECT_EQ(Row(kFirstRow + bottom - c.top), Padded(NumberedLine(bottom)));
  }
}

TEST_F(Viewer, ScrollsSidewaysByColumnAndWord) {
  Write("WIDE.TXT", "alpha beta gamma\n" + std::string(100, 'x') + "END\n");
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    int col;
  };
  // In the first line beta starts at column 7 and gamma at 12. The longest line has 103
  // characters, so End moves to column 26, where columns 26 to 103 fill the window.
  const Case cases[] = {
      {"right twice", {key::kRight, key::Ctrl('D')}, 3},
      {"left stops at the edge", {key::kRight, key::kLeft, key::Ctrl('S')}, 1},
      {"word right", {key::kCtrlRight}, 7},
      {"two words right", {key::kCtrlRight, key::Ctrl('F')}, 12},
      {"word left", {key::kCtrlRight, key::Ctrl('F'), key::kCtrlLeft}, 7},
      {"end shows the longest line's end", {key::kEnd}, 103 - 78 + 1},
      {"home", {key::kEnd, key::kHome}, 1},
      {"wordstar end and home", {key::Ctrl('Q'), key::Ctrl('D'), key::Ctrl('Q'), key::Ctrl('S')}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint16_t k : c.keys) h.keyboard.Press(k);
    EXPECT_FALSE(Run("C:\\WIDE.TXT"));
    EXPECT_EQ(ColShown(), c.col);
    // The first line has 16 characters. The limit keeps substr within it when the view stands at
    // column 26, and the row is then expected blank.
    EXPECT_EQ(Row(kFirstRow), Padded(std::string("alpha beta gamma").substr(std::min(c.col - 1, 16))));
  }
  Press({key::kEnd});
  EXPECT_FALSE(Run("C:\\WIDE.TXT"));
  // Columns 77 to 79 are the last three inside the frame, so the longest line ends right against
  // it.
  EXPECT_EQ(RowText(h.screen, kFirstRow + 1, 77, 3), "END");
}

TEST_F(Viewer, TheSearchPromptOffersThePreviousTextForEnterOrTypingOver) {
  std::string text = NumberedFile(60);
  // Appends the word to a numbered line. The lines after it keep their numbers, so the expected
  // line can be read straight from the call.
  auto plant = [&](int line, const std::string& word) {
    const std::string old = NumberedLine(line);
    text.replace(text.find(old), old.size(), old + " " + word);
  };
  plant(30, "needle");
  plant(40, "haystack");
  plant(50, "needle");
  Write("FIND.TXT", text);
  const uint16_t ctrl_q = key::Ctrl('Q'), ctrl_f = key::Ctrl('F');
  // A search asks two questions, the text and then the option letters; the second Answer leaves
  // the options empty.
  auto first_search = [&] {
    Press({ctrl_q, ctrl_f});
    Answer("needle");
    Answer("");
  };

  first_search();
  // The script ends with the prompt still open, so the screen shows it with the earlier text
  // filled in.
  Press({ctrl_q, ctrl_f});
  EXPECT_FALSE(Run("C:\\FIND.TXT"));
  EXPECT_NE(RowText(h.screen, 2).find("Search for: needle "), std::string::npos) << RowText(h.screen, 2);

  const struct {
    const char* what;
    std::function<void()> keys;
    int line;
  } cases[] = {
      {"Enter alone searches the same text again", [&] { Answer(""); Answer(""); }, 50},
      {"the first typed character replaces it", [&] { Answer("haystack"); Answer(""); }, 40},
      {"an editing key keeps it", [&] { Press({key::kBackspace}); Answer("e"); Answer(""); }, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    first_search();
    Press({key::kCtrlHome, ctrl_q, ctrl_f});
    c.keys();
    EXPECT_FALSE(Run("C:\\FIND.TXT"));
    EXPECT_EQ(LineShown(), c.line);
  }
}

TEST_F(Viewer, SearchesForwardAgainAndBackwardInAFileLargerThanTheBuffer) {
  std::string text = NumberedFile(2000);
  auto plant = [&](int line, const std::string& word) {
    const std::string old = NumberedLine(line);
    text.replace(text.find(old), old.size(), old + " " + word);
  };
  // Three spellings tell the options apart. A plain search skips the capital on 700 and stops on
  // 1500, then on 1800, where needle is only part of a word.
  plant(700, "Needle");
  plant(1500, "needle");
  plant(1800, "needles");
  Write("BIG.TXT", text);
  const uint16_t ctrl_q = key::Ctrl('Q'), ctrl_f = key::Ctrl('F');

  struct Case {
    const char* name;
    std::function<void()> keys;
    int line;
  };
  const Case cases[] = {
      {"first match", [&] { Press({ctrl_q, ctrl_f}); Answer("needle"); Answer(""); }, 1500},
      {"search again", [&] { Press({ctrl_q, ctrl_f}); Answer("needle"); Answer(""); Press({key::Ctrl('L')}); }, 1800},
      {"ignore case", [&] { Press({ctrl_q, ctrl_f}); Answer("needle"); Answer("u"); }, 700},
      {"whole words skip needles", [&] { Press({key::kCtrlPgDn, key::kCtrlPgUp, key::kPgDn, ctrl_q, ctrl_f}); Answer("needle"); Answer("w"); Press({key::Ctrl('L')}); }, 1500},
      {"backwards from the end", [&] { Press({key::kCtrlPgDn, ctrl_q, ctrl_f}); Answer("needle"); Answer("bu"); Press({key::Ctrl('L')}); }, 1500},
      {"whole file from a later line", [&] { Press({key::kCtrlPgDn, ctrl_q, ctrl_f}); Answer("Needle"); Answer("g"); }, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.keys();
    EXPECT_FALSE(Run("C:\\BIG.TXT"));
    EXPECT_EQ(LineShown(), c.line);
    // Only "Line" and the number are compared, since the planted word makes the row longer than
    // the plain numbered line.
    EXPECT_EQ(Row(kFirstRow).substr(0, 9), NumberedLine(c.line).substr(0, 9));
  }

  // The match is shown in its own colour; not finding leaves the view where it was.
  Press({ctrl_q, ctrl_f});
  Answer("needle");
  Answer("");
  // The first search stops on 1500, the first repeat on 1800, and the second finds nothing more.
  Press({key::Ctrl('L'), key::Ctrl('L')});
  h.speaker.Clear();
  EXPECT_FALSE(Run("C:\\BIG.TXT"));
  EXPECT_EQ(LineShown(), 1800);
  EXPECT_TRUE(Beeped());
  EXPECT_NE(RowText(h.screen, 2, 2).find("Not found"), std::string::npos);
  // The text begins in column 2 and has 43 characters, so the blank after it is in column 45 and
  // the planted word starts in 46. The blank must keep the text colour, which shows that the
  // highlight starts exactly at the match.
  const int at = 2 + static_cast<int>(NumberedLine(1800).size()) + 1;
  EXPECT_EQ(h.screen.At(at, kFirstRow).attr, ColourSet0().Colour(5));
  EXPECT_EQ(h.screen.At(at - 1, kFirstRow).attr, ColourSet0().Colour(ColourSet::kText));
}

TEST_F(Viewer, GoesToALineByNumber) {
  Write("BIG.TXT", NumberedFile(2000));
  struct Case {
    const char* typed;
    int line;
    bool beep;
  };
  const Case cases[] = {
      {"1234", 1234, false}, {" 77 ", 77, false}, {"99999", 2000, false},
      {"0", 1, true},        {"12a", 1, true},    {"", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The beep of an earlier case would otherwise still be counted.
    h.speaker.Clear();
    Press({key::Ctrl('J'), key::Ctrl('L')});
    Answer(c.typed);
    EXPECT_FALSE(Run("C:\\BIG.TXT"));
    EXPECT_EQ(LineShown(), c.line);
    EXPECT_EQ(Row(kFirstRow), Padded(NumberedLine(c.line)));
    EXPECT_EQ(Beeped(), c.beep);
  }
}

TEST_F(Viewer, LineNumberPromptIsAskedOnTheTopFrameRow) {
  Write("A.TXT", "a\n");
  Press({key::Ctrl('J'), key::Ctrl('L')});
  // No Enter follows, so the script ends with the prompt on screen.
  h.keyboard.Type("12");
  EXPECT_FALSE(Run("C:\\A.TXT"));
  EXPECT_EQ(RowText(h.screen, 2, 2, 15), "Line number: 12");
}

TEST_F(Viewer, WrittenBlockHoldsExactlyTheMarkedLines) {
  const std::string text = NumberedFile(2000);
  Write("BIG.TXT", text);
  // The expected block, with the line ends as they stand in the file.
  auto lines = [&](int first, int last) {
    std::string out;
    for (int n = first; n <= last; ++n) out += NumberedLine(n) + "\r\n";
    return out;
  };
  // Lines 10 to 14 with the function keys.
  Press({key::Ctrl('J'), key::Ctrl('L')});
  Answer("10");
  Press({key::kF7, key::kDown, key::kDown, key::kDown, key::kDown, key::kF8});
  Press({key::Ctrl('K'), key::Ctrl('W')});
  Answer("C:\\OUT.TXT");
  // Esc ends the viewer, so Run returns true, which shows that the prompts took their answers and
  // nothing else.
  Press({key::kEsc});
  EXPECT_TRUE(Run("C:\\BIG.TXT"));
  EXPECT_EQ(ReadHostFile(h.drive_c() / "OUT.TXT"), lines(10, 14));

  // Lines 100 to 1900, far more than the buffer, with the WordStar keys; the existing
  // file is replaced only after a yes.
  Press({key::Ctrl('J'), key::Ctrl('L')});
  Answer("100");
  Press({key::Ctrl('K'), key::Ctrl('B'), key::Ctrl('J'), key::Ctrl('L')});
  Answer("1900");
  Press({key::Ctrl('K'), key::Ctrl('K'), key::Ctrl('K'), key::Ctrl('W')});
  // The name in small letters reaches the same OUT.TXT, which exists from the first part, so the
  // viewer asks before replacing it.
  Answer("c:\\out.txt");
  h.keyboard.Type("n");
  Press({key::Ctrl('K'), key::Ctrl('W')});
  Answer("c:\\out.txt");
  h.keyboard.Type("y");
  Press({key::kEsc});
  EXPECT_TRUE(Run("C:\\BIG.TXT"));
  EXPECT_EQ(ReadHostFile(h.drive_c() / "OUT.TXT"), lines(100, 1900));

  // The current line alone, and the last line of a file without a final line feed.
  Write("END.TXT", "first\nlast");
  // The keys go in pairs after Down: Ctrl+B Ctrl+K makes the current line the block, and Ctrl+K
  // Ctrl+W writes it.
  Press({key::kDown, key::Ctrl('B'), key::Ctrl('K'), key::Ctrl('K'), key::Ctrl('W')});
  Answer("C:\\LAST.TXT");
  Press({key::kEsc});
  EXPECT_TRUE(Run("C:\\END.TXT"));
  // The block ends where the file ends; no line end is added.
  EXPECT_EQ(ReadHostFile(h.drive_c() / "LAST.TXT"), "last");
}

// Neither a link planted beside the target nor a link at the target itself carries the block
// into another file.
TEST_F(Viewer, WrittenBlockNeverGoesThroughALink) {
  Write("TEXT.TXT", "one\ntwo\n");
  test::TempDir elsewhere;
  // Lies in another directory, so its contents can change only if a write follows one of the
  // links.
  const fs::path victim = elsewhere.Write("VICTIM", "someone else's");
  fs::create_symlink(victim, h.drive_c() / ".OUT.TXT.zipnav-tmp");
  fs::create_symlink(victim, h.drive_c() / "LINKED.TXT");
  // Begins and ends the block on the first line, so "one" with its line feed is what gets written.
  Press({key::Ctrl('K'), key::Ctrl('B'), key::Ctrl('K'), key::Ctrl('K'), key::Ctrl('K'), key::Ctrl('W')});
  Answer("C:\\OUT.TXT");
  Press({key::Ctrl('K'), key::Ctrl('W')});
  Answer("C:\\LINKED.TXT");
  // The name already exists as a link, so the viewer asks before replacing it.
  h.keyboard.Type("y");
  Press({key::kEsc});
  EXPECT_TRUE(Run("C:\\TEXT.TXT"));
  EXPECT_EQ(ReadHostFile(victim), "someone else's");
  EXPECT_EQ(ReadHostFile(h.drive_c() / "OUT.TXT"), "one\n");
  EXPECT_EQ(ReadHostFile(h.drive_c() / "LINKED.TXT"), "one\n");
  // The link itself has been replaced by an ordinary file holding the block.
  EXPECT_FALSE(fs::is_symlink(h.drive_c() / "LINKED.TXT"));
  EXPECT_FALSE(Beeped());
}

TEST_F(Viewer, BlockIsShownMovedToAndHidden) {
  Write("BIG.TXT", NumberedFile(200));
  const uint8_t block = ColourSet0().Colour(ColourSet::kSelected);
  const uint8_t text = ColourSet0().Colour(ColourSet::kText);
  Press({key::kDown, key::kF7, key::kDown, key::kDown, key::kF8, key::kUp, key::kUp, key::kUp});
  EXPECT_FALSE(Run("C:\\BIG.TXT"));
  EXPECT_EQ(h.screen.At(2, kFirstRow).attr, text);
  for (int row = kFirstRow + 1; row <= kFirstRow + 3; ++row) {
    EXPECT_EQ(h.screen.At(2, row).attr, block);
    // The last column is checked as well, because the block colour runs over the blanks after the
    // text.
    EXPECT_EQ(h.screen.At(79, row).attr, block);
  }
  EXPECT_EQ(h.screen.At(2, kFirstRow + 4).attr, text);

  Press({key::kDown, key::kF7, key::kDown, key::kDown, key::kF8, key::kCtrlPgDn});
  Press({key::Ctrl('Q'), key::Ctrl('B')});
  EXPECT_FALSE(Run("C:\\BIG.TXT"));
  EXPECT_EQ(LineShown(), 2);
  Press({key::kDown, key::kF7, key::kDown, key::kDown, key::kF8, key::Ctrl('Q'), key::Ctrl('K')});
  EXPECT_FALSE(Run("C:\\BIG.TXT"));
  EXPECT_EQ(LineShown(), 4);

  // Hidden, it is neither shown nor written.
  Press({key::kF7, key::kDown, key::kF8, key::Ctrl('K'), key::Ctrl('H'), key::Ctrl('K'),
         key::Ctrl('W')});
  h.speaker.Clear();
  EXPECT_FALSE(Run("C:\\BIG.TXT"));
  EXPECT_EQ(h.screen.At(2, kFirstRow).attr, text);
  EXPECT_TRUE(Beeped());
  EXPECT_FALSE(fs::exists(h.drive_c() / "OUT.TXT"));
}

TEST_F(Viewer, BookmarksRememberLines) {
  Write("BIG.TXT", NumberedFile(2000));
  Press({key::kPgDn});
  Press({key::Ctrl('K')});
  h.keyboard.Type("2");
  Press({key::kCtrlPgDn, key::Ctrl('K')});
  h.keyboard.Type("3");
  Press({key::kCtrlPgUp, key::Ctrl('Q')});
  h.keyboard.Type("2");
  EXPECT_FALSE(Run("C:\\BIG.TXT"));
  EXPECT_EQ(LineShown(), 1 + kRows);

  Press({key::kCtrlPgDn, key::Ctrl('K')});
  h.keyboard.Type("3");
  Press({key::kCtrlPgUp, key::Ctrl('Q')});
  h.keyboard.Type("3");
  EXPECT_FALSE(Run("C:\\BIG.TXT"));
  EXPECT_EQ(LineShown(), 2000 - kRows + 1);

  h.speaker.Clear();
  Press({key::kDown, key::Ctrl('Q')});
  h.keyboard.Type("0");
  EXPECT_FALSE(Run("C:\\BIG.TXT"));
  EXPECT_EQ(LineShown(), 2) << "an unset bookmark goes nowhere";
  EXPECT_TRUE(Beeped());
}

// How bytes look: CP437 glyphs as they are, tabs expanded or not, the high bit stripped or
// not, and the hex view.
TEST_F(Viewer, ShowsBytesAsTheViewModesSay) {
  struct Case {
    const char* name;
    std::string contents;
    std::vector<uint16_t> keys;
    std::string row;
  };
  const uint16_t ctrl_q = key::Ctrl('Q');
  // Tab stops are every 8 columns, so b lands at offset 8 and c at 16. Stripping takes 0x80 off
  // each byte: 0xC9, 0xCD and 0xBB become 0x49, 0x4D and 0x3B, which read IM;. A hex row shows 16
  // bytes, in two groups of 8.
  const Case cases[] = {
      {"tabs expand to columns of 8", "a\tb\tc", {}, "a       b       c"},
      {"tabs as glyphs", "a\tb", {ctrl_q, key::Ctrl('T')}, "a\tb"},
      {"control bytes are glyphs", "\x01\x02\x1A", {}, "\x01\x02\x1A"},
      {"high bit kept", "\xC9\xCD\xBB", {}, "\xC9\xCD\xBB"},
      {"high bit stripped", "\xC9\xCD\xBB", {ctrl_q, key::Ctrl('H')}, "IM;"},
      {"hex view", "Hello, World!\n\x01\xFF",
       {key::Ctrl('H')},
       "00000000  48 65 6C 6C 6F 2C 20 57  6F 72 6C 64 21 0A 01 FF  Hello, World!\n\x01\xFF"},
      {"hex view and back", "abc", {key::Ctrl('H'), key::Ctrl('H')}, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("T.TXT", c.contents);
    for (uint16_t k : c.keys) h.keyboard.Press(k);
    EXPECT_FALSE(Run("C:\\T.TXT"));
    EXPECT_EQ(Row(kFirstRow), Padded(c.row));
  }
  // Hex rows count as lines.
  Write("H.TXT", std::string(100, 'x'));
  Press({key::Ctrl('H'), key::kDown, key::kDown});
  EXPECT_FALSE(Run("C:\\H.TXT"));
  EXPECT_EQ(LineShown(), 3);
  EXPECT_EQ(Row(kFirstRow).substr(0, 8), "00000020");
}

TEST_F(Viewer, NfoArtLandsInVideoMemoryUnchanged) {
  // A box with shades inside, as BBS art draws it.
  const std::string art =
      "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xBB\r\n"
      "\xBA\xB0\xB1\xB2\xDB\xDC\xDF\xBA\r\n"
      "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xBC\r\n";
  Write("GROUP.NFO", art);
  EXPECT_FALSE(Run("C:\\GROUP.NFO"));
  // RowText gives back the character codes in the cells, so the expected strings are the file's
  // own bytes without the line ends.
  EXPECT_EQ(RowText(h.screen, kFirstRow, 2, 8), "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(RowText(h.screen, kFirstRow + 1, 2, 8), "\xBA\xB0\xB1\xB2\xDB\xDC\xDF\xBA");
  EXPECT_EQ(RowText(h.screen, kFirstRow + 2, 2, 8), "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xBC");
}

TEST_F(Viewer, ColourSetOneOnlyForTheWorkFileAsTheProgramNamesIt) {
  Write("FILE_ID.DIZ", "report\n");
  Write("OTHER.TXT", "text\n");
  ui.colour_sets[0].SetPair(ColourSet::kFrame, 0x0E, 0x0E);  // as start-up leaves it
  struct Case {
    const char* path;
    uint8_t frame, text;
  };
  // The colours go by the path exactly as it is passed, not by the file it leads to: the same file
  // asked for in capitals, wholly or in part, gets the ordinary set.
  const Case cases[] = {
      {"c:\\file_id.diz", 0x13, 0x1F},
      {"C:\\FILE_ID.DIZ", 0x0E, 0x07},
      {"c:\\FILE_ID.DIZ", 0x0E, 0x07},
      {"c:\\other.txt", 0x0E, 0x07},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_FALSE(Run(c.path));
    EXPECT_EQ(h.screen.At(1, 2).attr, c.frame);
    EXPECT_EQ(h.screen.At(40, 24).attr, c.frame);
    EXPECT_EQ(h.screen.At(2, kFirstRow).attr, c.text);
    // The last cell of the window is blank, so this checks that empty space takes the text colour
    // too.
    EXPECT_EQ(h.screen.At(79, kLastRow).attr, c.text);
  }
}

TEST_F(Viewer, EscLeavesABlankScreenAndTheCallersScreenComesBack) {
  Write("A.TXT", "some text\n");
  // A different letter on each row makes a row that was left over or put back in the wrong place
  // show up.
  for (int row = 1; row <= kScreenRows; ++row)
    h.screen.PutText(1, row, std::string(80, static_cast<char>('A' + row)), 0x1E);
  h.screen.SetTextAttr(0x0E);
  const Screen::Saved before = h.screen.SaveAll();

  Press({key::kEsc});
  EXPECT_TRUE(Run("C:\\A.TXT"));
  // The viewer has taken the Esc, so nothing is left for its caller to read.
  EXPECT_EQ(h.keyboard.Pending(), 0u);
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenColumns; ++col)
      ASSERT_EQ(h.screen.At(col, row), (Cell{' ', 0x0E})) << col << "," << row;

  // The viewer only clears the screen, using the text attribute in force before it was called.
  // Putting the old contents back is the caller's step, done here from its own saved copy.
  h.screen.Restore(before);
  EXPECT_EQ(h.screen.SaveAll().cells, before.cells);

  Press({0x0000});  // Ctrl+Break leaves too
  EXPECT_TRUE(Run("C:\\A.TXT"));
}

TEST_F(Viewer, MissingOrEmptyFileOpensAnEmptyWindowWithABeep) {
  Write("EMPTY.TXT", "");
  // A missing file, an empty one, a missing directory and a directory in place of a file are
  // expected to look the same.
  for (const char* path : {"C:\\NOSUCH.TXT", "C:\\EMPTY.TXT", "C:\\NODIR\\X.TXT", "C:\\"}) {
    SCOPED_TRACE(path);
    h.speaker.Clear();
    // Moving about with no text must leave the window blank and the line number at 1.
    Press({key::kDown, key::kCtrlPgDn, key::kRight});
    EXPECT_FALSE(Run(path));
    EXPECT_TRUE(Beeped());
    EXPECT_EQ(h.screen.At(1, 2).ch, 0xD5);
    for (int row = kFirstRow; row <= kLastRow; ++row) EXPECT_EQ(Row(row), Padded(""));
    EXPECT_EQ(LineShown(), 1);
    // The Run above stopped for want of keys, so the file is opened a second time to show that Esc
    // still leaves.
    Press({key::kEsc});
    EXPECT_TRUE(Run(path));
  }
}

TEST_F(Viewer, HelpListsTheKeysAndGivesTheScreenBack) {
  Write("A.TXT", NumberedFile(30));
  // No key follows, so the script ends while the help is on the screen.
  Press({key::kF1});
  EXPECT_FALSE(Run("C:\\A.TXT"));
  const std::string screen = test::ScreenText(h.screen);
  EXPECT_NE(screen.find("Browser Keys"), std::string::npos);
  EXPECT_NE(screen.find("Search again"), std::string::npos);
  EXPECT_NE(screen.find("Write block to file"), std::string::npos);

  // The space closes the help. The file has 30 lines, more than the 21 rows, so each row must have
  // its text back.
  Press({key::kF1, key::kSpace});
  EXPECT_FALSE(Run("C:\\A.TXT"));
  for (int row = kFirstRow; row <= kLastRow; ++row)
    EXPECT_EQ(Row(row), Padded(NumberedLine(row - kFirstRow + 1)));
}

TEST_F(Viewer, OpensAnotherFile) {
  Write("A.TXT", "first file\n");
  Write("DOCS/B.TXT", "second file\n");
  Press({key::kF3});
  Answer("C:\\DOCS\\B.TXT");
  EXPECT_FALSE(Run("C:\\A.TXT"));
  EXPECT_EQ(Row(kFirstRow), Padded("second file"));
  // The blank after the name shows that nothing of a longer name is left behind it.
  EXPECT_EQ(RowText(h.screen, 1, 3, 6), "B.TXT ");

  // One that cannot be read keeps the current file.
  h.speaker.Clear();
  // Ctrl+K Ctrl+N asks for a file name as F3 does.
  Press({key::Ctrl('K'), key::Ctrl('N')});
  Answer("C:\\MISSING.TXT");
  EXPECT_FALSE(Run("C:\\A.TXT"));
  EXPECT_EQ(Row(kFirstRow), Padded("first file"));
  EXPECT_TRUE(Beeped());
}

TEST_F(Viewer, PrintsTheFileOrTheBlockToTheSpooler) {
  // A stand-in spooler that keeps what it is given.
  test::TempDir bin;
  const fs::path out = bin.path() / "printed";
  // The full path to cat is needed because PATH will hold nothing but this directory while the
  // script runs.
  const fs::path lp = bin.Write("lp", "#!/bin/sh\nexec /bin/cat > \"$ZIPNAV_TEST_PRINTED\"\n");
  fs::permissions(lp, fs::perms::owner_all);
  // Copied into a string because the pointer from getenv may no longer be valid after setenv.
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", bin.path().c_str(), 1);
  setenv("ZIPNAV_TEST_PRINTED", out.c_str(), 1);

  Write("ART.NFO", "\xC9\xCD\xBB box\r\nsecond\r\nthird\r\n");
  Press({key::Ctrl('K'), key::Ctrl('P')});
  EXPECT_FALSE(Run("C:\\ART.NFO"));
  // The printer is given UTF-8: the CP437 bytes 0xC9, 0xCD and 0xBB become U+2554, U+2550 and
  // U+2557. The line ends go through unchanged.
  EXPECT_EQ(ReadHostFile(out), "\u2554\u2550\u2557 box\r\nsecond\r\nthird\r\n");
  EXPECT_NE(RowText(h.screen, 2, 2).find("Printed"), std::string::npos);

  // Ctrl+B Ctrl+K marks the second line, and Ctrl+K Ctrl+P then prints that block instead of the
  // whole file.
  Press({key::kDown, key::Ctrl('B'), key::Ctrl('K'), key::Ctrl('K'), key::Ctrl('P')});
  EXPECT_FALSE(Run("C:\\ART.NFO"));
  EXPECT_EQ(ReadHostFile(out), "second\r\n");

  // Writing the block to LPT1 prints it too.
  Press({key::kDown, key::Ctrl('B'), key::Ctrl('K'), key::Ctrl('K'), key::Ctrl('W')});
  Answer("LPT1");
  EXPECT_FALSE(Run("C:\\ART.NFO"));
  EXPECT_EQ(ReadHostFile(out), "second\r\n");

  // With no lp to be found, printing has to fail with a message and a beep.
  setenv("PATH", "/nonexistent", 1);
  h.speaker.Clear();
  Press({key::Ctrl('K'), key::Ctrl('P')});
  EXPECT_FALSE(Run("C:\\ART.NFO"));
  EXPECT_NE(RowText(h.screen, 2, 2).find("No printer on LPT1"), std::string::npos);
  EXPECT_TRUE(Beeped());
  // The environment belongs to the whole process, so later tests would otherwise run without their
  // PATH. The checks above are EXPECT, which carry on after a failure and so reach this line.
  setenv("PATH", old_path.c_str(), 1);
}

// Drives the Browser without the text viewer around it, so a test can choose the window, the
// buffer size and the status routine, and can read the error status.
class BrowserDirect : public testing::Test {
 protected:
  test::Headless h;
};

TEST_F(BrowserDirect, CreationRefusesWhatItCannotDo) {
  struct Case {
    Rect interior;
    size_t buffer;
    int status;
  };
  // The frame goes around the interior, so the interior may not touch the screen edge: left column
  // 1 leaves no room for it, nor do right column 80 and bottom row 25. A buffer of 100 bytes is
  // too small to work with.
  const Case cases[] = {
      {Rect{2, 3, 79, 23}, Browser::kMaxBuffer, Browser::kInitOk},
      {Rect{2, 3, 79, 23}, 1 << 20, Browser::kInitOk},
      {Rect{2, 3, 79, 23}, 100, Browser::kInitNoMemory},
      {Rect{1, 3, 79, 23}, Browser::kMaxBuffer, Browser::kInitBadWindow},
      {Rect{2, 3, 80, 25}, Browser::kMaxBuffer, Browser::kInitBadWindow},
  };
  for (const Case& c : cases) {
    const Browser::Created created = Browser::Create(h.platform(), c.interior, ColourSet0(), c.buffer);
    EXPECT_EQ(created.status, c.status);
    // A refused browser is a null pointer, so the status has to be looked at before the pointer is
    // used.
    EXPECT_EQ(created.browser != nullptr, c.status == Browser::kInitOk);
  }
}

TEST_F(BrowserDirect, ErrorStatusIsReadOnce) {
  Browser::Created created = Browser::Create(h.platform(), Rect{2, 3, 79, 23}, ColourSet0(), 16384);
  // A failed open is not thrown; it waits in the browser until TakeErrorStatus reads it, which
  // also resets it to 0.
  created.browser->OpenFile("C:\\NOSUCH.TXT");
  EXPECT_EQ(created.browser->TakeErrorStatus(), Browser::kFileNotFound);
  EXPECT_EQ(created.browser->TakeErrorStatus(), 0);
}

TEST_F(BrowserDirect, AFileThatBecomesUnreadableEndsWithTheErrorCommand) {
  const fs::path path = h.drive_c() / "BIG.TXT";
  std::ofstream(path, std::ios::binary) << NumberedFile(2000);
  Browser::Created created = Browser::Create(h.platform(), Rect{2, 3, 79, 23}, ColourSet0(), 16384);
  Browser& browser = *created.browser;
  browser.OpenFile("C:\\BIG.TXT");
  ASSERT_EQ(browser.TakeErrorStatus(), 0);
  fs::resize_file(path, 20000);  // the first pages still read; the end is gone
  h.keyboard.Press(key::kPgDn);
  h.keyboard.Press(key::kCtrlPgDn);
  // Process returns the error as a command and does not wait for another key; with the script used
  // up, waiting would have thrown.
  EXPECT_EQ(browser.Process(), browse::kError);
  EXPECT_EQ(browser.LastCommand(), browse::kError);
  EXPECT_EQ(h.keyboard.Pending(), 0u);
  EXPECT_EQ(browser.TakeErrorStatus(), Browser::kReadFault);
}

// A report written while it is shown, a few lines each time the browser waits for it.
struct LinesAtATime {
  fs::path path;
  int per_wait = 0, total = 0;
  // Lines written so far. The tests read it afterwards to see how far the browser let the writer
  // go, so the browser must be given a reference and not a copy.
  int lines = 0;
  bool operator()() {
    // Opened to append on each call and closed on return, so the new lines are in the file when
    // the browser reads on.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    for (int i = 0; i < per_wait && lines < total; ++i) out << NumberedLine(++lines) << "\r\n";
    // True while more is to come. With 300 lines at 5 a call, the 60th call writes the last ones
    // and returns false.
    return lines < total;
  }
};

// The first page shows once it is written; the end is waited for, saying so, and looks as
// the end of the whole file does.
TEST_F(BrowserDirect, AFileBeingWrittenShowsItsFirstPageFirst) {
  const Rect inside{2, 3, 79, 23};
  // Runs one browser in two steps, first with no keys for the first page and then to the end, and
  // returns the final screen. A null pointer skips that record, and an empty writer means the file
  // is already complete.
  auto screen_after = [&](const std::string& name, std::function<bool()> writer,
                          std::vector<std::string>* first_page, std::vector<bool>* busy) {
    Browser::Created created = Browser::Create(h.platform(), inside, ColourSet0(), 16384);
    Browser& browser = *created.browser;
    browser.SetStatusRoutine([&](const Browser& b) {
      if (busy) busy->push_back(b.Busy());
    });
    browser.OpenFile(name, std::move(writer));
    // Process throws when it wants a key and has none. The browser can still be used, and the
    // second call carries on from the same state.
    EXPECT_THROW(browser.Process(), test::ScriptExhausted);
    if (first_page)
      for (int row = kFirstRow; row <= kLastRow; ++row) first_page->push_back(RowText(h.screen, row, 2, 78));
    h.keyboard.Press(key::kCtrlPgDn);
    EXPECT_THROW(browser.Process(), test::ScriptExhausted);
    EXPECT_EQ(browser.TakeErrorStatus(), 0);
    return h.screen.SaveAll().cells;
  };
  std::ofstream(h.drive_c() / "WHOLE.TXT", std::ios::binary) << NumberedFile(300);
  const auto whole = screen_after("C:\\WHOLE.TXT", {}, nullptr, nullptr);

  LinesAtATime writer{h.drive_c() / "GROWING.TXT", 5, 300};
  // The file must exist, though empty, before the browser opens it.
  std::ofstream(writer.path, std::ios::binary);
  std::vector<std::string> first_page;
  std::vector<bool> busy;
  const auto grown = screen_after("C:\\GROWING.TXT", std::ref(writer), &first_page, &busy);
  ASSERT_EQ(first_page.size(), static_cast<size_t>(kRows));
  for (int n = 1; n <= kRows; ++n) EXPECT_EQ(first_page[n - 1], Padded(NumberedLine(n)));
  // The finished file and the growing one must give the same cells over the whole screen.
  EXPECT_EQ(grown, whole);
  EXPECT_EQ(writer.lines, 300);
  EXPECT_TRUE(std::find(busy.begin(), busy.end(), true) != busy.end())
      << "Ctrl+PgDn said it was waiting";
  // The last status report comes after the wait is over.
  EXPECT_FALSE(busy.back());
}

TEST_F(BrowserDirect, AFileBeingWrittenIsReadNoFurtherThanTheFirstPageNeeds) {
  // Three lines a call fill the 21 rows in exactly seven calls. A number that does not divide 21
  // would overshoot the count checked below.
  LinesAtATime writer{h.drive_c() / "GROWING.TXT", 3, 300};
  std::ofstream(writer.path, std::ios::binary);
  Browser::Created created = Browser::Create(h.platform(), Rect{2, 3, 79, 23}, ColourSet0(), 16384);
  created.browser->OpenFile("C:\\GROWING.TXT", std::ref(writer));
  EXPECT_THROW(created.browser->Process(), test::ScriptExhausted);
  EXPECT_EQ(writer.lines, kRows) << "the lines in view, and not one more";
}

// A search goes through the whole file once it is written (several buffers' worth), forward
// or back from its end.
TEST_F(BrowserDirect, ASearchSeesTheWholeFileBeingWritten) {
  const struct {
    const char* options;
    uint64_t line;
  } cases[] = {{"", 990}, {"bg", 990}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    LinesAtATime writer{h.drive_c() / "GROWING.TXT", 5, 1000};
    // Empties the file of the case before, as the writer only appends.
    std::ofstream(writer.path, std::ios::binary);
    Browser::Created created = Browser::Create(h.platform(), Rect{2, 3, 79, 23}, ColourSet0(), 16384);
    created.browser->OpenFile("C:\\GROWING.TXT", std::ref(writer));
    h.keyboard.Press(key::Ctrl('Q'));
    h.keyboard.Press(key::Ctrl('F'));
    h.keyboard.Type("Line 0990");
    h.keyboard.Press(key::kEnter);
    h.keyboard.Type(c.options);
    h.keyboard.Press(key::kEnter);
    EXPECT_THROW(created.browser->Process(), test::ScriptExhausted);
    EXPECT_EQ(created.browser->CurrentLine(), c.line);
    EXPECT_EQ(writer.lines, 1000);
  }
}

// A long scan says so on the status line while it runs, and stops saying so after.
TEST_F(BrowserDirect, LongJumpsReportWorking) {
  std::string text;
  for (int n = 0; n < 200000; ++n) text += NumberedLine(n) + "\n";  // about 9 MB
  std::ofstream(h.drive_c() / "HUGE.TXT", std::ios::binary) << text;
  Browser::Created created = Browser::Create(h.platform(), Rect{2, 3, 79, 23}, ColourSet0(), 16384);
  Browser& browser = *created.browser;
  std::vector<std::string> busy_lines;
  // Keeps only the reports made while the browser is busy, each as the full status line the viewer
  // would show.
  browser.SetStatusRoutine([&](const Browser& b) {
    if (b.Busy()) busy_lines.push_back(ViewerStatusLine(b.FileName(), true, b.CurrentLine(), b.Column()));
  });
  browser.OpenFile("C:\\HUGE.TXT");
  h.keyboard.Press(key::kCtrlPgDn);
  // Counted after the file is open, so only frames sent by Process are compared.
  const int frames = h.console.frames;
  EXPECT_THROW(browser.Process(), test::ScriptExhausted);
  ASSERT_FALSE(busy_lines.empty());
  EXPECT_EQ(busy_lines.front().substr(35, 10), "Working...");
  EXPECT_GT(h.console.frames, frames + 1) << "the busy line is sent before the scan ends";
  EXPECT_FALSE(browser.Busy());
  // The texts are numbered from 0 but the browser counts lines from 1, so the last is 200000. With
  // 21 rows in view, the top one is 199980.
  EXPECT_EQ(browser.CurrentLine(), 200000u - 20);
}

}  // namespace
}  // namespace zipnav
