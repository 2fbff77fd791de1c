// F2 on real archives: the clean verdict, the damaged-archive dialogue step by step, the
// repair that takes the archive's place, and the refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <set>

#include "app/program.h"
#include "tests/support/commands.h"
#include "tests/support/shell.h"

namespace zipnav::test {
namespace {

const std::vector<Member> kThree = {{"A.TXT", std::string(3000, 'a')},
                                    {"B.TXT", std::string(3000, 'b') + "tail"},
                                    {"C.TXT", std::string(3000, 'c')}};

TEST(TestArchive, ACleanZipGivesNoErrors) {
  CommandSession s;
  s.MakeZip("GOOD.ZIP", kThree);
  s.Press({key::kF2});
  s.RunUntilWaiting();
  EXPECT_EQ(s.Row(14, 30, 21), "  No Errors in ZIP ! ");
  EXPECT_TRUE(Contains(s.Row(13), "Test Result"));
  EXPECT_TRUE(Contains(ReadHostFile(s.C() / "FILE_ID.DIZ"), "all OK"));
}

TEST(TestArchive, AKeyTypedWhileTheTestRunsAnswersNoLaterQuestion) {
  CommandSession s;
  s.MakeZip("GOOD.ZIP", kThree);
  s.Press({key::kF2});
  s.h.keyboard.TypeAhead(key::kEnter);
  s.RunUntilWaiting();
  EXPECT_EQ(s.Row(14, 30, 21), "  No Errors in ZIP ! ");
  EXPECT_EQ(s.h.keyboard.Pending(), 0u);
}

// Each prefix of the dialogue, and what the screen shows when it waits after it.
// The figures the Fixing popup's line shows, as each frame goes out.
class FixingWatch : public FrameWatch {
 public:
  using FrameWatch::FrameWatch;
  std::set<std::string> shown;

 private:
  void Look() override {
    if (RowText(h_.screen, 13).find("Fixing") == std::string::npos) return;
    const std::string figure = RowText(h_.screen, 14, 46, 4);
    if (figure.ends_with("%")) shown.insert(figure);
  }
};

TEST(TestArchive, TheFixingLineShowsTheRepairsPercentage) {
  CommandSession s;
  s.MakeZip("BAD.ZIP", kThree);
  s.Damage("BAD.ZIP", "B.TXT");
  FixingWatch watch(s.h);
  Platform platform{*s.h.dos, s.h.screen, s.h.keyboard, watch, watch};
  s.Press({key::kF2, kKeyN, kKeyY});
  EXPECT_THROW(RunProgram(platform, {"-n"}), ScriptExhausted);
  // A small archive's repair ends within one look, so only its last figure is sure.
  EXPECT_TRUE(watch.shown.contains("100%")) << ::testing::PrintToString(watch.shown);
}

TEST(TestArchive, ADamagedZipLeadsThroughReportRepairAndRepairReport) {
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
  s.Press({key::kF2, kKeyN, kKeyY, kKeyN, key::kEnter});
  s.RunUntilWaiting();
  const fs::path bad = s.Files() / "BAD.ZIP";
  EXPECT_TRUE(UnzipAccepts(bad));
  EXPECT_EQ(UnzipNames(bad), (std::vector<std::string>{"A.TXT", "C.TXT"}));
  EXPECT_TRUE(Contains(Describe(bad), "comment b'the comment'"));
  EXPECT_FALSE(fs::exists(s.C() / "DOS" / "PKFIXED.ZIP"));
  EXPECT_TRUE(Contains(ReadHostFile(s.C() / "FILE_ID.DIZ"), "recovered  A.TXT"));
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
  s.Press({key::kDown, key::kF2, kKeyN, kKeyY, kKeyN, key::kEnter});
  s.RunUntilWaiting();
  // "..", a.zip, then bad.zip under the bar (bright green on grey).
  EXPECT_TRUE(Contains(s.Row(6, 7, 8), "bad.zip")) << s.Shown();
  EXPECT_EQ(s.h.screen.At(7, 6).attr, 0x7A);
}

TEST(TestArchive, ARepairStoppedWithEscThenYLeavesTheArchiveAsItWas) {
  CommandSession s;
  s.MakeZip("BAD.ZIP", kThree);
  s.Damage("BAD.ZIP", "B.TXT");
  const std::string before = ReadHostFile(s.Files() / "BAD.ZIP");
  s.Press({key::kF2, kKeyN, kKeyY});
  s.h.keyboard.TypeAhead(key::kEsc);  // while PKZIPFIX runs
  s.Press({kKeyY});
  s.RunUntilWaiting();
  EXPECT_EQ(ReadHostFile(s.Files() / "BAD.ZIP"), before);
  // A stop the user asked for is no error, and the work is no longer going on.
  EXPECT_TRUE(Contains(s.Shown(), "Stopped - not repaired")) << s.Shown();
  EXPECT_TRUE(Contains(s.Row(12), "Stopped")) << s.Shown();
  EXPECT_FALSE(Contains(s.Shown(), "ERROR!")) << s.Shown();
  EXPECT_FALSE(Contains(s.Shown(), "Please Wait")) << s.Shown();
}

TEST(TestArchive, DecliningTheRepairLeavesTheArchiveAsItWas) {
  CommandSession s;
  s.MakeZip("BAD.ZIP", kThree);
  s.Damage("BAD.ZIP", "B.TXT");
  const std::string before = ReadHostFile(s.Files() / "BAD.ZIP");
  s.Press({key::kF2, kKeyN, kKeyN});
  s.RunUntilWaiting();
  EXPECT_EQ(ReadHostFile(s.Files() / "BAD.ZIP"), before);
  EXPECT_FALSE(Contains(s.Shown(), "Attempt to fix"));
}

TEST(TestArchive, AnUnrepairableZipStaysAsItWas) {
  CommandSession s;
  s.MakeZip("ALL.ZIP", {{"ONLY.TXT", std::string(4000, 'x')}});
  s.Damage("ALL.ZIP", "ONLY.TXT");
  // An earlier repair's result, which PKZIPFIX leaves alone when it saves nothing.
  s.MakeZip("EARLIER.ZIP", kThree);
  fs::rename(s.Files() / "EARLIER.ZIP", s.C() / "DOS" / "PKFIXED.ZIP");
  const std::string before = ReadHostFile(s.Files() / "ALL.ZIP");
  s.Press({key::kF2, kKeyN, kKeyY, key::kEnter, kKeyY});
  s.RunUntilWaiting();
  EXPECT_EQ(ReadHostFile(s.Files() / "ALL.ZIP"), before);
  EXPECT_TRUE(Contains(s.Shown(), "no intact member"));
  const std::pair<std::vector<uint16_t>, const char*> shown[] = {
      {{key::kF2, kKeyN, kKeyY}, "Nothing could be recovered - left as it was"},
      {{key::kF2, kKeyN, kKeyY, key::kEnter, kKeyN}, "  ZIP Left As It Was!!"}};
  for (const auto& [keys, text] : shown) {
    CommandSession again;
    again.MakeZip("ALL.ZIP", {{"ONLY.TXT", std::string(4000, 'x')}});
    again.Damage("ALL.ZIP", "ONLY.TXT");
    again.Press(keys);
    again.RunUntilWaiting();
    EXPECT_TRUE(Contains(again.Shown(), text)) << again.Shown();
  }
}

// Nothing is lost to a repair: the damaged original stays beside the repaired archive under
// the first free name of NAME.BAD, NAME.B01, ..., and the repair report says where.
TEST(TestArchive, TheRepairKeepsTheDamagedOriginalBesideIt) {
  CommandSession s;
  s.MakeZip("BAD.ZIP", kThree);
  s.Damage("BAD.ZIP", "B.TXT");
  WriteFile(s.Files() / "BAD.BAD", "the user's own");
  const std::string original = ReadHostFile(s.Files() / "BAD.ZIP");
  s.Press({key::kF2, kKeyN, kKeyY, kKeyN, key::kEnter});
  s.RunUntilWaiting();
  EXPECT_EQ(UnzipNames(s.Files() / "BAD.ZIP"), (std::vector<std::string>{"A.TXT", "C.TXT"}));
  EXPECT_EQ(ReadHostFile(s.Files() / "BAD.B01"), original);
  EXPECT_EQ(ReadHostFile(s.Files() / "BAD.BAD"), "the user's own");
  EXPECT_TRUE(Contains(ReadHostFile(s.C() / "FILE_ID.DIZ"),
                       "The damaged original is kept as C:\\FILES\\BAD.B01\r\n"));
}

// Each refusal of the repair names why, leaves the archive byte for byte and nothing on
// drive C, and the dialogue ends without calling it done.
TEST(TestArchive, ARepairThatCannotBePutInPlaceIsRefusedAndLeavesNothing) {
  struct Case {
    const char* what;
    std::function<void(CommandSession&)> arrange;
    const char* why;
  };
  std::vector<Case> cases = {
      {"read-only archive",
       [](CommandSession& s) {
         fs::permissions(s.Files() / "BAD.ZIP", fs::perms::owner_write, fs::perm_options::remove);
       },
       "The archive is read-only - not repaired"},
  };
  if (geteuid() != 0)  // root writes into any folder, so for root there is no such fault
    cases.push_back({"read-only folder",
                     [](CommandSession& s) {
                       fs::permissions(s.Files(), fs::perms::owner_write | fs::perms::group_write |
                                                      fs::perms::others_write,
                                       fs::perm_options::remove);
                     },
                     "The folder cannot be written to - not repaired"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommandSession s;
    s.MakeZip("BAD.ZIP", kThree);
    s.Damage("BAD.ZIP", "B.TXT");
    const std::string before = ReadHostFile(s.Files() / "BAD.ZIP");
    c.arrange(s);
    s.Press({key::kF2, kKeyN, kKeyY});
    s.RunUntilWaiting();
    EXPECT_TRUE(Contains(s.Shown(), c.why)) << s.Shown();
    fs::permissions(s.Files(), fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(ReadHostFile(s.Files() / "BAD.ZIP"), before);
    EXPECT_FALSE(fs::exists(s.C() / "DOS" / "PKFIXED.ZIP"));
    EXPECT_EQ(std::distance(fs::directory_iterator(s.Files()), fs::directory_iterator()), 1);
    // No report to offer, and nothing called complete.
    CommandSession ended;
    ended.MakeZip("BAD.ZIP", kThree);
    ended.Damage("BAD.ZIP", "B.TXT");
    c.arrange(ended);
    ended.Press({key::kF2, kKeyN, kKeyY, key::kEnter});
    ended.RunUntilWaiting();
    EXPECT_TRUE(Contains(ended.Row(14), "  ZIP Left As It Was!!")) << ended.Shown();
    EXPECT_FALSE(Contains(ended.Shown(), "Fix Complete")) << ended.Shown();
    fs::permissions(ended.Files(), fs::perms::owner_all, fs::perm_options::add);
  }
}

// A tool of C:\DOS replaced by a host script that does what the real one would not.
void FakeTool(const CommandSession& s, const std::string& name, const std::string& script) {
  const fs::path tool = s.C() / "DOS" / name;
  fs::remove(tool);
  WriteFile(tool, "#!/bin/sh\n" + script);
  fs::permissions(tool, fs::perms::owner_all);
}

// The repaired archive takes the damaged archive's place only when it passes its own test, and
// whatever goes wrong while it is put in place, the user is told where the original is.
TEST(TestArchive, ARepairedArchiveReplacesTheOriginalOnlyWhenItTestsWhole) {
  struct Case {
    const char* what;
    const char* tool;
    const char* script;  // %C is drive C's host path, %F the archive folder's
    const char* why;
    const char* end;
    const char* original_at;  // where the damaged original is afterwards
  };
  const Case cases[] = {
      {"a result that fails its test", "PKZIPFIX.EXE",
       "printf 'not a zip archive at all' > '%C/DOS/PKFIXED.ZIP'\necho '  recovered  A.TXT'\n",
       "The repaired archive fails its test - left as it was", "  ZIP Left As It Was!!", "BAD.ZIP"},
      {"a move that fails and blocks the way back", "MOVE.EXE",
       "mkdir '%F/BAD.ZIP'\nexit 1\n",
       "Not replaced; the damaged original is now C:\\FILES\\BAD.BAD", " ZIP Renamed, Not Fixed!",
       "BAD.BAD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [keys, shown] : {std::pair<std::vector<uint16_t>, const char*>{
                                          {key::kF2, kKeyN, kKeyY}, c.why},
                                      {{key::kF2, kKeyN, kKeyY, key::kEnter, kKeyN}, c.end}}) {
      CommandSession s;
      s.MakeZip("BAD.ZIP", kThree);
      s.Damage("BAD.ZIP", "B.TXT");
      const std::string original = ReadHostFile(s.Files() / "BAD.ZIP");
      std::string script = c.script;
      for (const auto& [mark, path] : {std::pair{"%C", s.C()}, {"%F", s.Files()}})
        for (size_t at; (at = script.find(mark)) != std::string::npos;)
          script.replace(at, 2, path.string());
      FakeTool(s, c.tool, script);
      s.Press(keys);
      s.RunUntilWaiting();
      EXPECT_TRUE(Contains(s.Shown(), shown)) << s.Shown();
      EXPECT_EQ(ReadHostFile(s.Files() / c.original_at), original);
      EXPECT_FALSE(fs::exists(s.C() / "DOS" / "PKFIXED.ZIP"));
    }
  }
}

// What the repair cannot check (here a ZipCrypto member) goes into the repaired archive as
// it was, and the repair report names it.
TEST(TestArchive, TheRepairKeepsMembersItCannotCheck) {
  CommandSession s;
  s.MakeZip("BAD.ZIP", kThree);
  s.Damage("BAD.ZIP", "B.TXT");
  ASSERT_EQ(RunShell("cd " + ShellQuote(s.Files().string()) +
                     " && printf 'secret' > S.TXT && zip -q -P pass BAD.ZIP S.TXT && rm S.TXT")
                .status,
            0);
  s.Press({key::kF2, kKeyN, kKeyY, kKeyN, key::kEnter});
  s.RunUntilWaiting();
  const fs::path bad = s.Files() / "BAD.ZIP";
  EXPECT_EQ(UnzipNames(bad), (std::vector<std::string>{"A.TXT", "C.TXT", "S.TXT"}));
  EXPECT_EQ(RunShell("unzip -p -P pass " + ShellQuote(bad.string()) + " S.TXT").out, "secret");
  const std::string report = ReadHostFile(s.C() / "FILE_ID.DIZ");
  EXPECT_TRUE(Contains(report, "copied     S.TXT (encrypted, not checked)")) << report;
  EXPECT_TRUE(Contains(report, "error: 1 member(s) lost")) << report;
}

// Members the test could not check are a warning with the report to read, never "No Errors".
TEST(TestArchive, UncheckedMembersAreAWarningNotAClean) {
  CommandSession s;
  ASSERT_EQ(RunShell("cd " + ShellQuote(s.Files().string()) +
                     " && printf 'secret' > S.TXT && zip -q -P pass ENC.ZIP S.TXT && rm S.TXT")
                .status,
            0);
  s.Press({key::kF2, kKeyY});
  s.RunUntilWaiting();
  EXPECT_TRUE(Contains(s.Shown(), "SKIP   S.TXT (encrypted, not checked)")) << s.Shown();
  CommandSession asked;
  fs::copy_file(s.Files() / "ENC.ZIP", asked.Files() / "ENC.ZIP");
  asked.Press({key::kF2});
  asked.RunUntilWaiting();
  EXPECT_TRUE(Contains(asked.Row(13), "Members Not Checked!")) << asked.Shown();
  EXPECT_FALSE(Contains(asked.Shown(), "No Errors"));
}

// Sound members that extraction on DOS makes one file are a warning naming both in the
// report, neither "No Errors" nor damage with a repair to offer.
TEST(TestArchive, NamesThatAreOneFileOnDosAreAWarning) {
  CommandSession asked;
  asked.MakeZip("TWINS.ZIP", {{"file_id.diz", "lower"}, {"FILE_ID.DIZ", "upper"}});
  asked.Press({key::kF2});
  asked.RunUntilWaiting();
  EXPECT_TRUE(Contains(asked.Row(13), "Names Clash on DOS!")) << asked.Shown();
  EXPECT_FALSE(Contains(asked.Shown(), "No Errors"));
  CommandSession s;
  s.MakeZip("TWINS.ZIP", {{"file_id.diz", "lower"}, {"FILE_ID.DIZ", "upper"}});
  s.Press({key::kF2, kKeyY});
  s.RunUntilWaiting();
  EXPECT_TRUE(Contains(s.Shown(), "name clash on DOS: FILE_ID.DIZ (member 1) and FILE_ID.DIZ (member 2)"))
      << s.Shown();
  s.Press({key::kEsc});
  s.RunUntilWaiting();
  EXPECT_FALSE(Contains(s.Shown(), "Attempt to fix")) << s.Shown();
}

// Home highlights "..", which no file command may act on; an LZH has no "ZIP" in its name.
TEST(TestArchive, RefusesAnythingButAZipFile) {
  for (uint16_t move_to : {key::kHome, key::kEnd}) {
    CommandSession s;
    s.MakeZip("A.ZIP", kThree);
    WriteFile(s.Files() / "Z.LZH", "not a zip");
    s.Press({move_to, key::kF2});
    s.RunUntilWaiting();
    EXPECT_TRUE(Contains(s.Row(11), "Error!")) << s.Shown();
    EXPECT_FALSE(fs::exists(s.C() / "FILE_ID.DIZ"));
  }
}

}  // namespace
}  // namespace zipnav::test
