// Alt+T, Alt+A and Alt+C on real files: what each archive holds afterwards, the refusals,
// the progress line and the typed name that can never redirect.
#include <gtest/gtest.h>

#include <algorithm>

#include "archive/add_files.h"
#include "tests/support/commands.h"

namespace zipnav::test {
namespace {

// The member each archive starts with; finding OLD.TXT in a later listing shows that adding kept
// what was there.
const std::vector<Member> kOld = {{"OLD.TXT", "old member"}};

// Lets the tests compare which members an archive holds without depending on the order they were
// packed in.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// A.ZIP and two plain files, all files shown (F5), both files marked, the bar on A.ZIP.
void MarkTwoFiles(CommandSession& s) {
  s.MakeZip("A.ZIP", kOld);
  WriteFile(s.Files() / "NOTE.TXT", "a note");
  WriteFile(s.Files() / "PIC.GIF", "GIF89a");
  // Space marks an entry and leaves the bar on it, so two Downs reach PIC.GIF and two Ups return
  // to A.ZIP, the archive that Alt+A adds to.
  s.Press({key::kF5, key::kDown, key::kSpace, key::kDown, key::kSpace, key::kUp, key::kUp});
}

TEST(AddInfoFile, StampsTheArchiveWithTheInfoFileAndComment) {
  CommandSession s;
  s.MakeZip("A.ZIP", kOld, "old comment");
  WriteFile(s.C() / "VEXOR.NFO", "group info\r\n");
  WriteFile(s.C() / "VEXOR.COM", "new comment\r\n");
  s.Press({key::kAltT, kKeyY});
  // The run stops where the program wants a key that was not scripted, so the closing popup is
  // still on the screen to be read.
  s.RunUntilWaiting();
  EXPECT_TRUE(Contains(s.Row(14), " All Done! (Press a Key)"));
  EXPECT_TRUE(Contains(s.Row(13), "Adding VEXOR.NFO"));
  const fs::path archive = s.Files() / "A.ZIP";
  EXPECT_TRUE(UnzipAccepts(archive));
  EXPECT_EQ(Sorted(UnzipNames(archive)), (std::vector<std::string>{"OLD.TXT", "VEXOR.NFO"}));
  // The quoted text is matched from quote to quote, so the comment is the whole of VEXOR.COM with
  // its line end, and nothing of "old comment" is left.
  EXPECT_TRUE(Contains(Describe(archive), "comment b'new comment\\r\\n'")) << Describe(archive);
}

TEST(AddInfoFile, AMissingGroupFileIsFatalAndChangesNothing) {
  // Each pass provides one of the two group files, and the message has to name the other.
  for (const char* present : {"VEXOR.NFO", "VEXOR.COM"}) {
    CommandSession s;
    s.MakeZip("A.ZIP", kOld);
    WriteFile(s.C() / present, "only this one");
    const std::string before = ReadHostFile(s.Files() / "A.ZIP");
    // No Y is scripted: the missing file is reported before any answer to the question is needed.
    s.Press({key::kAltT});
    s.RunUntilWaiting();
    const std::string missing = std::string(present) == "VEXOR.NFO" ? "C:\\VEXOR.COM" : "C:\\VEXOR.NFO";
    EXPECT_TRUE(Contains(s.Row(13), "FATAL ERROR!"));
    EXPECT_TRUE(Contains(s.Row(14), missing + " does not exist!")) << s.Row(14);
    EXPECT_EQ(ReadHostFile(s.Files() / "A.ZIP"), before);
  }
}

// N changes nothing and ends on the closing popup, as Y does; Esc backs out at once.
TEST(AddCommands, NoChangesNothingAndEndsOnAllDoneEscBacksOut) {
  const struct {
    const char* what;
    std::vector<uint16_t> keys;
    const char* title;  // of the closing popup
  } cases[] = {
      {"Alt+T", {key::kAltT}, "Adding VEXOR.NFO"},
      {"Alt+A", {key::kAltA}, "Adding Files"},
  };
  for (const auto& c : cases) {
    for (uint16_t answer : {kKeyN, key::kEsc}) {
      SCOPED_TRACE(std::string(c.what) + (answer == kKeyN ? " N" : " Esc"));
      CommandSession s;
      MarkTwoFiles(s);
      WriteFile(s.C() / "VEXOR.NFO", "info");
      WriteFile(s.C() / "VEXOR.COM", "comment");
      const std::string before = ReadHostFile(s.Files() / "A.ZIP");
      s.Press(c.keys);
      s.Press({answer});
      s.RunUntilWaiting();
      EXPECT_FALSE(Contains(s.Shown(), "Are You Sure"));
      EXPECT_EQ(Contains(s.Row(14), " All Done! (Press a Key)"), answer == kKeyN) << s.Shown();
      if (answer == kKeyN) {
        EXPECT_TRUE(Contains(s.Row(13), c.title)) << s.Shown();
      }
      EXPECT_FALSE(Contains(s.Row(1), "Adding")) << s.Shown();
      EXPECT_EQ(ReadHostFile(s.Files() / "A.ZIP"), before);
    }
  }
}

TEST(AddMarkedFiles, AddsExactlyTheMarkedFilesToTheArchiveUnderTheBar) {
  CommandSession s;
  MarkTwoFiles(s);
  s.Press({key::kAltA, kKeyY});
  s.RunUntilWaiting();
  // The percentage is right-aligned in three places, so the line stays 15 characters wide at 50%
  // and at 100%.
  EXPECT_EQ(s.Row(1, 1, 15), " Adding....100%");
  EXPECT_TRUE(Contains(s.Row(13), "Adding Files"));
  const fs::path archive = s.Files() / "A.ZIP";
  EXPECT_TRUE(UnzipAccepts(archive));
  EXPECT_EQ(Sorted(UnzipNames(archive)),
            (std::vector<std::string>{"NOTE.TXT", "OLD.TXT", "PIC.GIF"}));
}

TEST(CommandsOnMarkedFiles, NothingMarkedIsRefusedWithTheErrorTone) {
  for (uint16_t command : {key::kAltA, key::kAltC}) {
    CommandSession s;
    s.MakeZip("A.ZIP", kOld);
    s.Press({command});
    s.RunUntilWaiting();
    EXPECT_EQ(s.Row(14, 30, 21), "  No Files Selected! ");
    EXPECT_TRUE(Contains(s.Row(13), command == key::kAltA ? "Add File" : "Create ZIP"));
    // Silent entries are dropped, leaving the frequencies in the order they sounded.
    std::vector<unsigned> heard;
    for (const Tone& tone : s.h.speaker.tones())
      if (tone.hz) heard.push_back(tone.hz);
    // The next line indexes from the end, so fewer than two tones must stop the test here. Only
    // the last two are compared, because other sounds may come before the error tone.
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[heard.size() - 2], 200u) << "the error tone";
    EXPECT_EQ(heard.back(), 100u);
  }
}

// A 30-character directory: zzzzzzzz.txt makes a 43-character path, named and skipped while
// the progress line shows the first file's 50%.
TEST(AddMarkedFiles, AMarkedPathOver40CharactersIsSkippedAndTheRunGoesOn) {
  // Home puts the bar on ".." and Down brings it to A.ZIP, the target. Of the marked files,
  // note.txt makes a path of 30 + 1 + 8 = 39 characters and fits; zzzzzzzz.txt makes 30 + 1 + 12 =
  // 43 and does not.
  const std::vector<uint16_t> keys = {key::kF5,   key::kDown, key::kSpace, key::kDown, key::kSpace,
                                      key::kHome, key::kDown, key::kAltA,  kKeyY};
  const auto arrange = [](CommandSession& s) {
    s.MakeZip("A.ZIP", kOld);
    WriteFile(s.Files() / "NOTE.TXT", "a note");
    WriteFile(s.Files() / "ZZZZZZZZ.TXT", "far too far");
  };
  // This session gets no key for the message, so the skipped path and the half-done progress line
  // can be read while it waits.
  CommandSession s("ABCDEFGH/ABCDEFGH/ABC");
  arrange(s);
  s.Press(keys);
  s.RunUntilWaiting();
  EXPECT_TRUE(Contains(s.Shown(), "C:\\FILES\\ABCDEFGH\\ABCDEFGH\\ABC\\zzzzzzzz.txt"))
      << s.Shown();
  EXPECT_EQ(s.Row(1, 1, 15), " Adding.... 50%");

  // The same start and keys again, with Enter to dismiss the message: the run reaches 100%
  // although one of its two files was skipped.
  CommandSession all("ABCDEFGH/ABCDEFGH/ABC");
  arrange(all);
  all.Press(keys);
  all.Press({key::kEnter});
  all.RunUntilWaiting();
  EXPECT_EQ(all.Row(1, 1, 15), " Adding....100%");
  EXPECT_EQ(Sorted(UnzipNames(all.Files() / "A.ZIP")),
            (std::vector<std::string>{"NOTE.TXT", "OLD.TXT"}));
}

TEST(CreateArchive, PacksTheMarkedFilesUnderTheCleanedTypedName) {
  CommandSession s;
  MarkTwoFiles(s);
  s.Press({key::kAltC, kKeyY});
  // Cleaning drops the ">", the "|" and the blank, which leaves NEWXYZ. Passed on as typed, the
  // name could send output to a file X or pipe it into a command Y.
  s.h.keyboard.Type("NEW>X|Y Z");
  s.Press({key::kEnter});
  s.RunUntilWaiting();
  EXPECT_EQ(s.Row(1, 1, 16), " Zipping....100%");
  const fs::path made = s.Files() / "NEWXYZ.ZIP";  // PKZIP gives it the extension
  ASSERT_TRUE(fs::exists(made)) << s.Shown();
  EXPECT_TRUE(UnzipAccepts(made));
  // OLD.TXT is absent: the files went into a new archive and not into A.ZIP under the bar.
  EXPECT_EQ(Sorted(UnzipNames(made)), (std::vector<std::string>{"NOTE.TXT", "PIC.GIF"}));
  // Nothing was redirected into a file or run after a pipe.
  for (const char* stray : {"X", "X.ZIP", "NEW", "Y", "Z"})
    EXPECT_FALSE(fs::exists(s.Files() / stray)) << stray;
}

// A name longer than the field's 11 cells scrolls them: the name the user meant is made.
TEST(CreateArchive, ANameLongerThanTheFieldKeepsItsExtension) {
  CommandSession typed;
  MarkTwoFiles(typed);
  typed.Press({key::kAltC, kKeyY});
  typed.h.keyboard.Type("MYARCHIVE.ZIP");
  typed.RunUntilWaiting();
  EXPECT_EQ(typed.Row(14, 34, 13), "[RCHIVE.ZIP ]") << typed.Shown();

  CommandSession s;
  MarkTwoFiles(s);
  s.Press({key::kAltC, kKeyY});
  s.h.keyboard.Type("MYARCHIVE.ZIP");
  s.Press({key::kEnter});
  s.RunUntilWaiting();
  const fs::path made = s.Files() / "MYARCHIV.ZIP";
  ASSERT_TRUE(fs::exists(made)) << s.Shown();
  EXPECT_TRUE(UnzipAccepts(made));
  EXPECT_EQ(Sorted(UnzipNames(made)), (std::vector<std::string>{"NOTE.TXT", "PIC.GIF"}));
  EXPECT_FALSE(fs::exists(s.Files() / "MYARCHIV.P"));
}

// N still asks for the name, packs nothing and ends on the closing popup; Esc at either
// question backs out with nothing to acknowledge.
TEST(CreateArchive, NoToTheQuestionOrEscAtTheNamePacksNothing) {
  CommandSession asked;
  MarkTwoFiles(asked);
  asked.Press({key::kAltC, kKeyN});
  asked.RunUntilWaiting();
  EXPECT_TRUE(Contains(asked.Row(13), "ZIP File Name")) << asked.Shown();

  CommandSession s;
  MarkTwoFiles(s);
  s.Press({key::kAltC, kKeyN});
  s.h.keyboard.Type("NEW.ZIP");
  s.Press({key::kEnter});
  s.RunUntilWaiting();
  EXPECT_TRUE(Contains(s.Row(14), " All Done! (Press a Key)")) << s.Shown();
  EXPECT_FALSE(Contains(s.Row(1), "Zipping")) << s.Shown();
  EXPECT_FALSE(fs::exists(s.Files() / "NEW.ZIP"));

  CommandSession e;
  MarkTwoFiles(e);
  e.Press({key::kAltC, key::kEsc});
  e.RunUntilWaiting();
  EXPECT_FALSE(Contains(e.Shown(), "ZIP File Name"));
  EXPECT_FALSE(Contains(e.Shown(), "All Done!"));

  CommandSession t;
  MarkTwoFiles(t);
  t.Press({key::kAltC, kKeyY});
  t.h.keyboard.Type("NEW.ZIP");
  t.Press({key::kEsc});
  t.RunUntilWaiting();
  EXPECT_FALSE(Contains(t.Shown(), "ZIP File Name"));
  EXPECT_FALSE(Contains(t.Shown(), "All Done!"));
  EXPECT_FALSE(fs::exists(t.Files() / "NEW.ZIP"));
}

// In a 30-character directory an 11-character name makes a 42-character path.
TEST(CreateArchive, ANewArchivePathOver40CharactersIsRefusedByName) {
  CommandSession s("ABCDEFGH/ABCDEFGH/ABC");
  MarkTwoFiles(s);
  s.Press({key::kAltC, kKeyY});
  s.h.keyboard.Type("ABCDEFGH.ZI");  // the field holds 11 characters
  s.Press({key::kEnter});
  s.RunUntilWaiting();
  EXPECT_TRUE(Contains(s.Shown(), "C:\\FILES\\ABCDEFGH\\ABCDEFGH\\ABC\\ABCDEFGH.ZI"))
      << s.Shown();
  EXPECT_TRUE(Contains(s.Shown(), "Path longer than 40 characters"));
  // The three entries are A.ZIP and the two plain files, so no archive was made under a shortened
  // name either.
  EXPECT_EQ(std::distance(fs::directory_iterator(s.Files()), fs::directory_iterator()), 3);
}

TEST(CreateArchive, AnEmptyNameIsRefusedAndNothingIsMade) {
  CommandSession s;
  MarkTwoFiles(s);
  s.Press({key::kAltC, kKeyY});
  // Each of these four characters is dropped by the cleaning, so the name becomes empty only after
  // it was typed.
  s.h.keyboard.Type("<> |");
  s.Press({key::kEnter});
  s.RunUntilWaiting();
  EXPECT_TRUE(Contains(s.Shown(), "No archive name was given")) << s.Shown();
  EXPECT_EQ(std::distance(fs::directory_iterator(s.Files()), fs::directory_iterator()), 3);
}

// PKZIP refuses a target it cannot read as a ZIP and changes nothing; the user is told which
// file was not added instead of a bare "All Done!".
TEST(CommandsOnMarkedFiles, ATargetPkzipRefusesIsNamedAndLeftAsItWas) {
  // An empty typed name means that the command has no name prompt, and the loop then sends neither
  // text nor Enter.
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    std::string typed;  // Alt+C's archive name
    std::string refused;
  };
  // OLD.TXT is typed with its extension, so Alt+C's target is the plain file that already stands
  // there. In both cases the message names the marked file, not the target.
  const std::vector<Case> cases = {
      {"Alt+A", {key::kAltA, kKeyY}, "", "C:\\FILES\\note.txt"},
      {"Alt+C onto a file that is not a ZIP", {key::kAltC, kKeyY}, "OLD.TXT", "C:\\FILES\\note.txt"},
  };
  for (const Case& c : cases) {
    CommandSession s;
    WriteFile(s.Files() / "A.ZIP", "not a zip at all");
    WriteFile(s.Files() / "NOTE.TXT", "a note");
    WriteFile(s.Files() / "OLD.TXT", "kept as it is");
    s.Press({key::kF5, key::kDown, key::kSpace, key::kUp});  // NOTE.TXT marked, bar on A.ZIP
    s.Press(c.keys);
    if (!c.typed.empty()) {
      s.h.keyboard.Type(c.typed);
      s.Press({key::kEnter});
    }
    s.RunUntilWaiting();
    EXPECT_TRUE(Contains(s.Shown(), c.refused)) << c.what << "\n" << s.Shown();
    EXPECT_TRUE(Contains(s.Shown(), "PKZIP failed - not added")) << c.what << "\n" << s.Shown();
    // Both possible targets are compared in each case, so a write to the wrong one would show too.
    EXPECT_EQ(ReadHostFile(s.Files() / "A.ZIP"), "not a zip at all") << c.what;
    EXPECT_EQ(ReadHostFile(s.Files() / "OLD.TXT"), "kept as it is") << c.what;
  }
}

TEST(AddInfoFile, ATargetPkzipRefusesIsNamedAndGetsNoComment) {
  CommandSession s;
  WriteFile(s.Files() / "A.ZIP", "not a zip at all");
  WriteFile(s.C() / "VEXOR.NFO", "info");
  WriteFile(s.C() / "VEXOR.COM", "comment");
  s.Press({key::kAltT, kKeyY});
  s.RunUntilWaiting();
  // Here the message names the archive under the bar, since the file to be added is the same for
  // any target.
  EXPECT_TRUE(Contains(s.Shown(), "C:\\FILES\\A.ZIP")) << s.Shown();
  EXPECT_TRUE(Contains(s.Shown(), "PKZIP failed - VEXOR.NFO not added")) << s.Shown();
  // Equal contents also show that no comment was written after the failed add.
  EXPECT_EQ(ReadHostFile(s.Files() / "A.ZIP"), "not a zip at all");
}

TEST(CleanArchiveName, DropsRedirectionPipeAndBlanksThenCutsTo83) {
  struct Case {
    const char* typed;
    const char* clean;
  };
  // The name part is cut to 8 characters and the extension kept: "ABCDEFGH >C.ZIP" loses the blank
  // and ">" to become ABCDEFGHC.ZIP, then the C. NOEXT stays bare, as no extension is supplied at
  // this step, and an empty name stays empty for the caller to refuse.
  const Case cases[] = {
      {"MYARCHIVE.ZIP", "MYARCHIV.ZIP"}, {"NOEXT", "NOEXT"},
      {"A>NUL", "ANUL"},                 {"X|DEL", "XDEL"},
      {"<IN B.ZIP", "INB.ZIP"},          {"MY FILE.ZIP", "MYFILE.ZIP"},
      {"ABCDEFGH >C.ZIP", "ABCDEFGH.ZIP"},   {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanArchiveName(c.typed), c.clean) << c.typed;
}

}  // namespace
}  // namespace zipnav::test
