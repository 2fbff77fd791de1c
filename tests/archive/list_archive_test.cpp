// F3 and Alt+V on real archives: the listing in the viewer, the NfoList of extracted text
// files, what it opens and where it lets the user go, and the temporary directory's end.
#include <gtest/gtest.h>

#include "tests/support/commands.h"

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
