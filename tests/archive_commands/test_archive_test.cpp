// F2 on real archives: the clean verdict, the damaged-archive dialogue step by step, the
// repair that takes the archive's place, and the refusals.
#include <gtest/gtest.h>

#include "tests/archive_commands/commands.h"

namespace zipnav::test {
namespace {

// The tests damage B.TXT, the middle member, so an intact member stands on either side and a
// repair has to carry on past the bad one to reach C.TXT.
const std::vector<Member> kThree = {{"A.TXT", std::string(3000, 'a')},
                                    {"B.TXT", std::string(3000, 'b') + "tail"},
                                    {"C.TXT", std::string(3000, 'c')}};

TEST(TestArchive, ACleanZipGivesNoErrors) {
  CommandSession s;
  s.MakeZip("GOOD.ZIP", kThree);
  s.Press({key::kF2});
  s.RunUntilWaiting();
  // The last argument is a width: 21 cells take in the two blanks before the text and the one
  // after it, so the notice's padding is checked as well.
  EXPECT_EQ(s.Row(14, 30, 21), "  No Errors in ZIP ! ");
  EXPECT_TRUE(Contains(s.Row(13), "Test Result"));
  EXPECT_TRUE(Contains(ReadText(s.C() / "FILE_ID.DIZ"), "all OK"));
}

TEST(TestArchive, AKeyTypedWhileTheTestRunsAnswersNoLaterQuestion) {
  CommandSession s;
  s.MakeZip("GOOD.ZIP", kThree);
  s.Press({key::kF2});
  // Enter is queued before the test has run. Had it been kept, it would have closed the verdict;
  // the two checks below show the notice still standing and the queue empty, so the key was thrown
  // away.
  s.h.keyboard.TypeAhead(key::kEnter);
  s.RunUntilWaiting();
  EXPECT_EQ(s.Row(14, 30, 21), "  No Errors in ZIP ! ");
  EXPECT_EQ(s.h.keyboard.Pending(), 0u);
}

// Each prefix of the dialogue, and what the screen shows when it waits after it.
TEST(TestArchive, ADamagedZipLeadsThroughReportRepairAndRepairReport) {
  // Row 0 means that the text may stand anywhere on the screen, which suits the two reports in the
  // viewer; other values name the popup row to search.
  struct Step {
    std::vector<uint16_t> keys;
    int row;
    const char* shown;
  };
  const Step steps[] = {
      {{key::kF2}, 13, "Errors found in ZIP "},
      {{key::kF2}, 14, "View Error report (y/n)?"},
      {{key::kF2, kKeyY}, 0, "error  B.TXT"},  // the test report in the viewer
      {{key::kF2, kKeyY, key::kEsc}, 14, " Attempt to fix the ZIP (y/n) ?"},
      {{key::kF2, kKeyN}, 14, " Attempt to fix the ZIP (y/n) ?"},
      {{key::kF2, kKeyN, kKeyY}, 14, "  View ZIP FIX Report (y/n) ?"},
      {{key::kF2, kKeyN, kKeyY, kKeyY}, 0, "recovered  A.TXT"},  // the repair report
      {{key::kF2, kKeyN, kKeyY, kKeyY, key::kEsc}, 14, "  All Done...Good Luck!!"},
      {{key::kF2, kKeyN, kKeyY, kKeyN}, 14, "  All Done...Good Luck!!"},
  };
  // Each step replays its keys from the start in a session of its own, because a viewed report or
  // a finished repair would change what the next prefix meets.
  for (const Step& step : steps) {
    CommandSession s;
    s.MakeZip("BAD.ZIP", kThree);
    s.Damage("BAD.ZIP", "B.TXT");
    s.Press(step.keys);
    s.RunUntilWaiting();
    const std::string shown = step.row ? s.Row(step.row) : s.Shown();
    EXPECT_TRUE(Contains(shown, step.shown))
        << step.shown << " after " << step.keys.size() << " keys:\n" << s.Shown();
  }
}

TEST(TestArchive, TheRepairReplacesTheDamagedZipWithEveryIntactMember) {
  CommandSession s;
  s.MakeZip("BAD.ZIP", kThree, "the comment");
  s.Damage("BAD.ZIP", "B.TXT");
  // N skips the test report, Y starts the repair, N skips the repair report and Enter closes the
  // closing notice.
  s.Press({key::kF2, kKeyN, kKeyY, kKeyN, key::kEnter});
  s.RunUntilWaiting();
  const fs::path bad = s.Files() / "BAD.ZIP";
  EXPECT_TRUE(UnzipAccepts(bad));
  // B.TXT is dropped, not kept in part: a repaired archive lists just the members that came
  // through whole.
  EXPECT_EQ(UnzipNames(bad), (std::vector<std::string>{"A.TXT", "C.TXT"}));
  EXPECT_TRUE(Contains(Describe(bad), "comment b'the comment'"));
  // The repaired copy must have moved into BAD.ZIP's place, with nothing left behind in the DOS
  // directory.
  EXPECT_FALSE(fs::exists(s.C() / "DOS" / "PKFIXED.ZIP"));
  EXPECT_TRUE(Contains(ReadText(s.C() / "FILE_ID.DIZ"), "recovered  A.TXT"));
  // Back on the panel, re-read, the popups gone.
  EXPECT_FALSE(Contains(s.Shown(), "Good Luck"));
  EXPECT_TRUE(Contains(s.Row(5, 6, 30), "bad.zip")) << s.Shown();
}

TEST(TestArchive, AfterTheRepairTheHighlightStaysOnTheRepairedArchive) {
  CommandSession s;
  s.MakeZip("A.ZIP", kThree);
  s.MakeZip("BAD.ZIP", kThree);
  s.MakeZip("C.ZIP", kThree);
  s.Damage("BAD.ZIP", "B.TXT");
  // The highlight starts on a.zip, the first archive, so one Down brings it to bad.zip before F2.
  s.Press({key::kDown, key::kF2, kKeyN, kKeyY, kKeyN, key::kEnter});
  s.RunUntilWaiting();
  // "..", a.zip, then bad.zip under the bar (bright green on grey).
  EXPECT_TRUE(Contains(s.Row(6, 7, 8), "bad.zip")) << s.Shown();
  // At takes column then row, while Row takes row first: this is the same cell where the name
  // above begins.
  EXPECT_EQ(s.h.screen.At(7, 6).attr, 0x7A);
}

TEST(TestArchive, ARepairStoppedWithEscThenYLeavesTheArchiveAsItWas) {
  CommandSession s;
  s.MakeZip("BAD.ZIP", kThree);
  s.Damage("BAD.ZIP", "B.TXT");
  const std::string before = ReadText(s.Files() / "BAD.ZIP");
  s.Press({key::kF2, kKeyN, kKeyY});
  // Unlike the Enter typed during a test, this key has to be noticed while the tool runs; the Y
  // after it confirms the stop.
  s.h.keyboard.TypeAhead(key::kEsc);  // while PKZIPFIX runs
  s.Press({kKeyY});
  s.RunUntilWaiting();
  EXPECT_EQ(ReadText(s.Files() / "BAD.ZIP"), before);
}

TEST(TestArchive, DecliningTheRepairLeavesTheArchiveAsItWas) {
  CommandSession s;
  s.MakeZip("BAD.ZIP", kThree);
  s.Damage("BAD.ZIP", "B.TXT");
  const std::string before = ReadText(s.Files() / "BAD.ZIP");
  // The first N declines the error report, the second the repair itself.
  s.Press({key::kF2, kKeyN, kKeyN});
  s.RunUntilWaiting();
  EXPECT_EQ(ReadText(s.Files() / "BAD.ZIP"), before);
  EXPECT_FALSE(Contains(s.Shown(), "Attempt to fix"));
}

TEST(TestArchive, AnUnrepairableZipStaysAsItWas) {
  CommandSession s;
  // With a single member, damaging it leaves nothing to recover, so the repair has no archive to
  // put in place.
  s.MakeZip("ALL.ZIP", {{"ONLY.TXT", std::string(4000, 'x')}});
  s.Damage("ALL.ZIP", "ONLY.TXT");
  const std::string before = ReadText(s.Files() / "ALL.ZIP");
  s.Press({key::kF2, kKeyN, kKeyY, kKeyY});
  s.RunUntilWaiting();
  EXPECT_EQ(ReadText(s.Files() / "ALL.ZIP"), before);
  EXPECT_TRUE(Contains(s.Shown(), "no intact member"));
}

// Home highlights "..", which no file command may act on; an LZH has no "ZIP" in its name.
TEST(TestArchive, RefusesAnythingButAZipFile) {
  // Each key gets a fresh session; End reaches Z.LZH because it sorts last.
  for (uint16_t move_to : {key::kHome, key::kEnd}) {
    CommandSession s;
    s.MakeZip("A.ZIP", kThree);
    WriteFile(s.Files() / "Z.LZH", "not a zip");
    s.Press({move_to, key::kF2});
    s.RunUntilWaiting();
    EXPECT_TRUE(Contains(s.Row(11), "Error!")) << s.Shown();
    // The missing report file shows that the refusal came before the test wrote anything.
    EXPECT_FALSE(fs::exists(s.C() / "FILE_ID.DIZ"));
  }
}

}  // namespace
}  // namespace zipnav::test
