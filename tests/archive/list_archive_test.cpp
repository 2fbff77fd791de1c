// F3 and Alt+V on real archives: the listing in the viewer, the NfoList of extracted text
// files, what it opens and where it lets the user go, and the temporary directory's end.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "app/program.h"
#include "tests/support/commands.h"
#include "tests/support/shell.h"
#include "toolkit/frame.h"

namespace zipnav::test {
namespace {

const std::vector<Member> kMixed = {
    {"FILE_ID.DIZ", "An archive of tests\r\n"}, {"INFO.NFO", "Released by the group\r\n"},
    {"README.1ST", "Read me first\r\n"},        {"DOCS/MANUAL.DOC", "The manual\r\n"},
    {"PROG.EXE", std::string(500, 'p')},        {"DATA.BIN", std::string(500, 'd')}};

// The NfoList's rows, names from column 34 (column 33 holds the marker).
std::vector<std::string> NfoRows(const CommandSession& s) {
  std::vector<std::string> rows;
  for (int row = 7; row <= 14; ++row) {
    std::string text = s.Row(row, 34, 14);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (!text.empty()) rows.push_back(text);
  }
  return rows;
}

TEST(ListArchive, ShowsTheListingInTheViewer) {
  CommandSession s;
  s.MakeZip("A.ZIP", kMixed, "group comment");
  s.Press({key::kF3});
  s.RunUntilWaiting();
  const std::string shown = s.Shown();
  for (const char* name : {"FILE_ID.DIZ", "DOCS/MANUAL.", "DATA.BIN", "group comment"})
    EXPECT_TRUE(Contains(shown, name)) << name << "\n" << shown;
  EXPECT_TRUE(Contains(s.Row(1), "file_id.diz"));  // the viewer's status line names the file
}

// The listing is captured for the program in CP437, and the viewer draws a control byte of
// a comment as its glyph, as every screen does.
TEST(ListArchive, AControlByteOfTheCommentShowsAsItsGlyph) {
  CommandSession s;
  s.MakeZip("A.ZIP", kMixed, "\x1b[2Jcleared \x82t\xe9");
  s.Press({key::kF3});
  s.RunUntilWaiting();
  EXPECT_TRUE(Contains(s.Shown(), "\u2190[2Jcleared \u00e9t\u0398")) << s.Shown();
}

TEST(ListArchive, LeavingTheViewerRestoresTheMainScreen) {
  CommandSession before;
  before.MakeZip("A.ZIP", kMixed);
  before.RunUntilWaiting();
  CommandSession s;
  s.MakeZip("A.ZIP", kMixed);
  s.Press({key::kF3, key::kEsc});
  s.RunUntilWaiting();
  EXPECT_EQ(s.h.screen.SaveAll().cells, before.h.screen.SaveAll().cells);
}

// A listing tool in PKUNZIP's place: "Listing line 1" to `first`, then, once C:\GATE is
// there (or after some seconds), the rest to `total` and `end` (by default a clean exit marked in C:\TOOL.END). Its
// pid goes to C:\TOOL.PID.
void InstallGatedLister(const CommandSession& s, int first, int total,
                        const std::string& end = "touch \"$C/TOOL.END\"") {
  const fs::path tool = s.C() / "DOS" / "PKUNZIP.EXE";
  fs::remove(tool);
  WriteFile(tool, "#!/bin/sh\n"
                  "C='" + s.C().string() + "'\n"
                  "echo $$ > \"$C/TOOL.PID\"\n"
                  "i=1\n"
                  "while [ $i -le " + std::to_string(first) + " ]; do echo \"Listing line $i\"; i=$((i+1)); done\n"
                  // Not forever: a program that waited for the tool would never open it.
                  "n=0; while [ ! -e \"$C/GATE\" ] && [ $n -lt 12000 ]; do sleep 0.005; n=$((n+1)); done\n"
                  "while [ $i -le " + std::to_string(total) + " ]; do echo \"Listing line $i\"; i=$((i+1)); done\n" +
                  end + "\n");
  fs::permissions(tool, fs::perms::owner_all);
  WriteFile(s.Files() / "A.ZIP", "");
}

std::string ListingLines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "Listing line " + std::to_string(i) + "\n";
  return text;
}

// The session's keys, with a look at the viewer's first wait for a key (the second key read,
// after F3): what it shows and whether the tool has ended; then, if asked, the tool goes on.
class FirstWaitKeyboard : public Keyboard {
 public:
  FirstWaitKeyboard(CommandSession& s, bool open_gate) : s_(s), open_gate_(open_gate) {}
  uint16_t Read(KeyMode mode) override {
    if (++reads_ == 2) {
      for (int row = 3; row <= 23; ++row) first_page.push_back(s_.Row(row, 2, 16));
      tool_ended_first = fs::exists(s_.C() / "TOOL.END");
      if (open_gate_) WriteFile(s_.C() / "GATE", "");
    }
    return s_.h.keyboard.Read(mode);
  }
  bool KeyPressed() override { return s_.h.keyboard.KeyPressed(); }

  std::vector<std::string> first_page;
  bool tool_ended_first = true;

 private:
  CommandSession& s_;
  bool open_gate_;
  int reads_ = 0;
};

// Runs the program on the session's keys until they run out.
void RunWatchingTheFirstWait(CommandSession& s, FirstWaitKeyboard& keyboard) {
  Platform platform{*s.h.dos, s.h.screen, keyboard, s.h.speaker, s.h.console};
  EXPECT_THROW(RunProgram(platform, {"-n"}), ScriptExhausted);
}

TEST(ListArchive, TheFirstPageShowsBeforeTheToolHasEnded) {
  CommandSession s;
  InstallGatedLister(s, 25, 200);
  s.Press({key::kF3, key::kCtrlPgDn});
  FirstWaitKeyboard keyboard(s, true);
  RunWatchingTheFirstWait(s, keyboard);
  ASSERT_EQ(keyboard.first_page.size(), 21u);
  for (int n = 1; n <= 21; ++n) {
    std::string line = "Listing line " + std::to_string(n);
    line.resize(16, ' ');
    EXPECT_EQ(keyboard.first_page[n - 1], line);
  }
  EXPECT_FALSE(keyboard.tool_ended_first);
  // Ctrl+PgDn waits for the rest: the last line at the bottom, as on the whole list.
  EXPECT_TRUE(Contains(s.Row(23), "Listing line 200")) << s.Shown();
  EXPECT_TRUE(Contains(s.Row(1), "Line 180")) << s.Row(1);
  EXPECT_TRUE(fs::exists(s.C() / "TOOL.END"));
}

TEST(ListArchive, TheEndStateIsTheWholeListing) {
  CommandSession before;
  WriteFile(before.Files() / "A.ZIP", "");
  before.RunUntilWaiting();
  CommandSession s;
  InstallGatedLister(s, 25, 200);
  WriteFile(s.C() / "FILE_ID.DIZ", "an old report, longer than nothing\r\n");
  s.Press({key::kF3, key::kPgDn, key::kCtrlPgDn, key::kEsc});
  FirstWaitKeyboard keyboard(s, true);
  RunWatchingTheFirstWait(s, keyboard);
  EXPECT_EQ(keyboard.first_page.front().substr(0, 14), "Listing line 1") << "never the old report";
  EXPECT_EQ(ReadHostFile(s.C() / "FILE_ID.DIZ"), ListingLines(1, 200));
  EXPECT_EQ(s.h.screen.SaveAll().cells, before.h.screen.SaveAll().cells);
}

// Esc before the tool is done stops it, and what it wrote of the listing goes.
// The lister was stopped before its end, its report is gone, and the screen is as before F3.
void ExpectListingDropped(const CommandSession& s, const CommandSession& before) {
  std::ifstream pid_file(s.C() / "TOOL.PID");
  pid_t pid = 0;
  ASSERT_TRUE(pid_file >> pid);
  EXPECT_TRUE(StopsWithin(pid, std::chrono::seconds(5)));
  EXPECT_FALSE(fs::exists(s.C() / "TOOL.END"));
  EXPECT_FALSE(fs::exists(s.C() / "FILE_ID.DIZ"));
  EXPECT_EQ(s.h.screen.SaveAll().cells, before.h.screen.SaveAll().cells);
}

TEST(ListArchive, LeavingBeforeTheToolEndsStopsItAndDropsItsPartOfAListing) {
  CommandSession before;
  WriteFile(before.Files() / "A.ZIP", "");
  before.RunUntilWaiting();
  CommandSession s;
  InstallGatedLister(s, 25, 200);
  s.Press({key::kF3, key::kEsc});
  FirstWaitKeyboard keyboard(s, false);
  RunWatchingTheFirstWait(s, keyboard);
  EXPECT_EQ(keyboard.first_page.back(), "Listing line 21 ");
  ExpectListingDropped(s, before);
}

// Whether F3 showed the "Loading" popup on the way (its box at full size, columns 30-50, rows
// 13-15, as its opening effect ends); with a gate, C:\GATE is made once it shows, so that a
// gated lister goes on.
class LoadingWatch : public FrameWatch {
 public:
  LoadingWatch(CommandSession& s, bool open_gate) : FrameWatch(s.h), s_(s), open_gate_(open_gate) {}
  bool popup_shown = false;

 private:
  void Look() override {
    const FrameChars frame;
    if (!popup_shown && h_.screen.At(30, 13).ch == frame.top_left &&
        h_.screen.At(50, 15).ch == frame.bottom_right) {
      popup_shown = true;
      if (open_gate_) WriteFile(s_.C() / "GATE", "");
    }
  }
  CommandSession& s_;
  bool open_gate_;
};

void RunWatchingForLoading(CommandSession& s, LoadingWatch& watch) {
  Platform platform{*s.h.dos, s.h.screen, s.h.keyboard, watch, watch};
  EXPECT_THROW(RunProgram(platform, {"-n"}), ScriptExhausted);
}

// The popup announces a wait: a listing whose first page (or end) comes at once has none.
TEST(ListArchive, TheLoadingPopupShowsOnlyWhenTheFirstPageIsSlowToCome) {
  {
    SCOPED_TRACE("a small archive, listed whole at once");
    CommandSession s;
    s.MakeZip("A.ZIP", kMixed);
    s.Press({key::kF3});
    LoadingWatch watch(s, false);
    RunWatchingForLoading(s, watch);
    EXPECT_FALSE(watch.popup_shown);
    EXPECT_TRUE(Contains(s.Shown(), "DOCS/MANUAL.")) << s.Shown();
  }
  struct Case {
    int lines_at_once;
    bool popup;
  };
  // The page is 21 lines: with them all there it shows; one short, the tool is waited for.
  for (const Case& c : {Case{21, false}, Case{20, true}, Case{0, true}}) {
    SCOPED_TRACE(testing::Message() << c.lines_at_once << " lines before the tool waits");
    CommandSession s;
    InstallGatedLister(s, c.lines_at_once, 30);
    s.Press({key::kF3});
    LoadingWatch watch(s, true);
    RunWatchingForLoading(s, watch);
    EXPECT_EQ(watch.popup_shown, c.popup);
    EXPECT_EQ(s.Row(3, 2, 14), "Listing line 1") << s.Shown();
    EXPECT_EQ(s.Row(23, 2, 15), "Listing line 21") << s.Shown();
  }
}

// Keys typed while the listing loads were for no question, except an Esc: the user leaving
// F3 before its viewer came. It stops the tool and leaves no part of a listing behind.
TEST(ListArchive, AnEscTypedWhileTheListingLoadsLeavesAtOnce) {
  CommandSession before;
  WriteFile(before.Files() / "A.ZIP", "");
  before.RunUntilWaiting();
  CommandSession s;
  InstallGatedLister(s, 5, 30);
  s.Press({key::kF3});
  s.h.keyboard.TypeAhead(key::kEsc);
  LoadingWatch watch(s, false);
  RunWatchingForLoading(s, watch);
  EXPECT_TRUE(watch.popup_shown);
  ExpectListingDropped(s, before);

  CommandSession other;
  InstallGatedLister(other, 5, 30);
  other.Press({key::kF3});
  other.h.keyboard.TypeAhead(key::kCtrlPgDn);  // dropped: the viewer opens at the top
  LoadingWatch opening(other, true);
  RunWatchingForLoading(other, opening);
  EXPECT_TRUE(Contains(other.Row(1), "file_id.diz")) << other.Shown();
  EXPECT_EQ(other.Row(3, 2, 15), "Listing line 1 ") << other.Shown();
}

// A tool that fails midway leaves what it wrote, shown whole: its last line without a line
// feed is the last line.
TEST(ListArchive, AListingThatFailsMidwayShowsWhatWasWritten) {
  CommandSession s;
  InstallGatedLister(s, 30, 34, "printf 'Listing line 35, cut'; exit 3");
  s.Press({key::kF3, key::kCtrlPgDn});
  FirstWaitKeyboard keyboard(s, true);
  RunWatchingTheFirstWait(s, keyboard);
  EXPECT_TRUE(Contains(s.Row(23), "Listing line 35, cut")) << s.Shown();
  EXPECT_TRUE(Contains(s.Row(1), "Line 15")) << s.Row(1);
  EXPECT_EQ(ReadHostFile(s.C() / "FILE_ID.DIZ"), ListingLines(1, 34) + "Listing line 35, cut");
}

// A directory standing at the report's name (an archive's "FILE_ID.DIZ/" extracted by an
// earlier version) goes first, with what it holds: the listing is made and shown.
TEST(ListArchive, ADirectoryAtTheReportsNameGoesAndTheListingOpens) {
  CommandSession s;
  s.MakeZip("A.ZIP", kMixed);
  fs::create_directories(s.C() / "FILE_ID.DIZ" / "X");
  s.Press({key::kF3});
  s.RunUntilWaiting();
  EXPECT_TRUE(Contains(s.Row(1), "file_id.diz"));
  EXPECT_TRUE(Contains(s.Shown(), "Searching ZIP: C:\\FILES\\A.ZIP")) << s.Shown();
  EXPECT_TRUE(fs::is_regular_file(s.C() / "FILE_ID.DIZ"));
}

TEST(ViewTextFiles, ListsOnlyTheExtractedTextFiles) {
  CommandSession s;
  s.MakeZip("A.ZIP", kMixed);
  s.Press({key::kAltV});
  s.RunUntilWaiting();
  EXPECT_EQ(NfoRows(s),
            (std::vector<std::string>{"docs\\", "file_id.diz", "info.nfo", "readme.1st"}));
  EXPECT_EQ(s.h.screen.At(32, 6).ch, 0xD5) << s.Shown();  // the frame around 33-47, 7-14
  EXPECT_EQ(s.h.screen.At(48, 15).ch, 0xBE);
}

// 5 MiB of text in a few KiB, beside a small read-me when asked; lying, it declares 100
// bytes in both its headers.
void MakeHugeText(const CommandSession& s, bool small_beside, bool lying) {
  const ShellRun made = RunShell("cd " + ShellQuote(s.Files().string()) + R"( && python3 -c "
import struct, zipfile
with zipfile.ZipFile('A.ZIP', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('HUGE.TXT', 'all work and no play\n' * 250000)
    if )" + (small_beside ? "True" : "False") + R"(: z.writestr('README.TXT', 'read me')
if )" + (lying ? "True" : "False") + R"(:
    data = bytearray(open('A.ZIP', 'rb').read())
    struct.pack_into('<I', data, 22, 100)
    struct.pack_into('<I', data, data.find(b'PK\x01\x02') + 24, 100)
    open('A.ZIP', 'wb').write(data)
")");
  ASSERT_EQ(made.status, 0) << made.out;
}

// A text file that unpacks past the viewing bound is never written out whole, whether its
// size is told truly or falsely (then it is a damaged member); the user is told when it is
// too large, and what fits is still listed.
TEST(ViewTextFiles, AFileTooLargeToViewIsNeverUnpacked) {
  for (bool lying : {false, true}) {
    SCOPED_TRACE(lying ? "its size told falsely" : "its size told truly");
    CommandSession s;
    MakeHugeText(s, true, lying);
    s.Press({key::kAltV});
    s.RunUntilWaiting();
    EXPECT_EQ(Contains(s.Shown(), " Some Too Large To View (>4MB)"), !lying) << s.Shown();
    EXPECT_FALSE(fs::exists(s.C() / "ZIPNAV.TMP" / "HUGE.TXT"));
    CommandSession listed;
    MakeHugeText(listed, true, lying);
    listed.Press(lying ? std::vector<uint16_t>{key::kAltV} : std::vector<uint16_t>{key::kAltV, key::kEnter});
    listed.RunUntilWaiting();
    EXPECT_EQ(NfoRows(listed), (std::vector<std::string>{"readme.txt"})) << listed.Shown();
  }
  // Alone, it ends as "No Visual Files Found!!" would, with the reason instead.
  CommandSession alone;
  MakeHugeText(alone, false, false);
  alone.Press({key::kAltV});
  SilentWatch watch(alone.h, " Too Large To View (>4MB)");
  Platform platform{*alone.h.dos, alone.h.screen, alone.h.keyboard, watch, watch};
  EXPECT_THROW(RunProgram(platform, {"-n"}), ScriptExhausted);
  EXPECT_GE(watch.shown_ms, 200u);
  EXPECT_FALSE(fs::exists(alone.C() / "ZIPNAV.TMP"));
}

TEST(ViewTextFiles, EnterShowsAFileAndEscRemovesTheTemporaryDirectory) {
  CommandSession s;
  s.MakeZip("A.ZIP", kMixed);
  s.Press({key::kAltV, key::kHome, key::kDown, key::kEnter});
  s.RunUntilWaiting();
  EXPECT_TRUE(Contains(s.Shown(), "An archive of tests"));
  EXPECT_TRUE(fs::is_regular_file(s.C() / "ZIPNAV.TMP" / "FILE_ID.DIZ"));

  CommandSession t;
  t.MakeZip("A.ZIP", kMixed);
  t.Press({key::kAltV, key::kF2, key::kF4, key::kEsc});  // F-keys do nothing in the list
  t.RunUntilWaiting();
  EXPECT_FALSE(fs::exists(t.C() / "ZIPNAV.TMP"));
  EXPECT_FALSE(Contains(t.Shown(), "Testing"));
  EXPECT_FALSE(fs::exists(t.C() / "FILE_ID.DIZ"));  // no test ran
  EXPECT_TRUE(fs::exists(t.Files() / "A.ZIP"));
}

TEST(ViewTextFiles, SubfoldersOpenButTheListNeverLeavesTheTemporaryDirectory) {
  CommandSession s;
  s.MakeZip("A.ZIP", kMixed);
  // Into docs, back up through its "..", then "..": refused at the top.
  s.Press({key::kAltV, key::kHome, key::kEnter, key::kHome, key::kEnter, key::kHome,
           key::kEnter});
  s.RunUntilWaiting();
  EXPECT_EQ(NfoRows(s), (std::vector<std::string>{"..\\", "docs\\", "file_id.diz", "info.nfo",
                                                  "readme.1st"}));

  CommandSession inside;
  inside.MakeZip("A.ZIP", kMixed);
  inside.Press({key::kAltV, key::kHome, key::kEnter});
  inside.RunUntilWaiting();
  EXPECT_EQ(NfoRows(inside), (std::vector<std::string>{"..\\", "manual.doc"}));
}

TEST(ViewTextFiles, NoTextFilesEndsWithoutAKeyAndLeavesNothing) {
  CommandSession before;
  before.MakeZip("A.ZIP", {{"PROG.EXE", "x"}});
  before.RunUntilWaiting();
  CommandSession s;
  s.MakeZip("A.ZIP", {{"PROG.EXE", "x"}});
  s.Press({key::kAltV});
  s.RunUntilWaiting();
  EXPECT_EQ(s.h.screen.SaveAll().cells, before.h.screen.SaveAll().cells);
  EXPECT_EQ(s.h.keyboard.waits(), before.h.keyboard.waits() + 1);  // only the Alt+V itself
  EXPECT_FALSE(fs::exists(s.C() / "ZIPNAV.TMP"));
}

// The message does not wait for a key, and the tools end at once: it stays as long as its
// tone would sound, with or without a sound output.
TEST(ViewTextFiles, NoTextFilesShowsItsMessageForTheToneEvenWithoutSound) {
  CommandSession s;
  s.MakeZip("A.ZIP", {{"PROG.EXE", "x"}});
  s.Press({key::kAltV});
  SilentWatch watch(s.h, "No Visual Files Found!!");
  Platform platform{*s.h.dos, s.h.screen, s.h.keyboard, watch, watch};
  EXPECT_THROW(RunProgram(platform, {"-n"}), ScriptExhausted);
  EXPECT_GE(watch.shown_ms, 200u);
  EXPECT_FALSE(fs::exists(s.C() / "ZIPNAV.TMP"));
}

TEST(ViewTextFiles, NeedsDotZipAndAUsableTemporaryDirectory) {
  CommandSession s;  // F3 takes any name with ZIP; Alt+V wants ".ZIP"
  WriteFile(s.Files() / "ZIPPED.LZH", "lzh");
  s.Press({key::kAltV});
  s.RunUntilWaiting();
  EXPECT_TRUE(Contains(s.Row(11), "Error!")) << s.Shown();

  CommandSession blocked;  // a plain file where the directory would go
  blocked.MakeZip("A.ZIP", kMixed);
  WriteFile(blocked.C() / "ZIPNAV.TMP", "not a directory");
  blocked.Press({key::kAltV});
  blocked.RunUntilWaiting();
  EXPECT_TRUE(Contains(blocked.Shown(), "The temporary directory cannot be made"));
  EXPECT_EQ(ReadHostFile(blocked.C() / "ZIPNAV.TMP"), "not a directory");
}

}  // namespace
}  // namespace zipnav::test
