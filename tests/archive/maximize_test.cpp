// F4 on real archives: the single repack with its step popup, marked runs with their
// progress line, and every way an archive is left as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <set>

#include "app/program.h"

#include "tests/support/commands.h"
#include "tests/support/shell.h"

namespace zipnav::test {
namespace {

std::vector<Member> Members(char fill) {
  return {{"README.TXT", std::string(6000, fill) + " read me"},
          {"DOCS/", ""},
          {"DOCS/MANUAL.TXT", "manual " + std::string(8000, fill)},
          {"DOCS/DEEP/NOTE.DOC", std::string(3000, fill) + "note"}};
}

// Stored, so that the repack comes out smaller and takes the archive's place.
constexpr bool kStored = true;

// What a repack must keep, and that Info-ZIP accepts the result.
void ExpectRepacked(const fs::path& archive, const std::string& before_description,
                    uintmax_t before_size) {
  EXPECT_TRUE(UnzipAccepts(archive)) << archive;
  EXPECT_EQ(Describe(archive), before_description) << archive;
  EXPECT_LE(fs::file_size(archive), before_size) << archive;
}

TEST(Maximize, OneArchiveShowsEveryStepDoneAndWaits) {
  CommandSession s;
  s.MakeZip("A.ZIP", Members('a'), "group comment", kStored);
  s.Press({key::kF4});
  s.RunUntilWaiting();
  EXPECT_TRUE(Contains(s.Row(9), "Maximizing")) << s.Shown();
  const char* steps[] = {" Making Temp Directory....Done", " Unzipping Selected File..Done",
                         " Maximizing Compression...Done", " Removing Temp Directory..Done"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.Row(11 + i, 25, 30), steps[i]);
  EXPECT_EQ(s.Row(16, 27, 27), " Press ANY KEY to Continue ");
  EXPECT_EQ(s.h.screen.At(27, 16).attr, 0x4F);
}

TEST(Maximize, ACopyNoSmallerLeavesTheArchiveAndSaysSoOnItsRow) {
  CommandSession s;
  // Deflated already, with no folder entries the repack would add: the copy is bigger.
  s.MakeZip("A.ZIP", {{"README.TXT", std::string(6000, 'a')}, {"DOCS/MANUAL.TXT", std::string(8000, 'm')}});
  const std::string before = ReadHostFile(s.Files() / "A.ZIP");
  s.Press({key::kF4});
  s.RunUntilWaiting();
  EXPECT_EQ(s.Row(13, 25, 30), " Original Is Smallest.....Kept");
  EXPECT_EQ(s.Row(14, 25, 30), " Removing Temp Directory..Done");
  EXPECT_FALSE(Contains(s.Shown(), "ERROR!")) << s.Shown();
  EXPECT_EQ(ReadHostFile(s.Files() / "A.ZIP"), before);
  EXPECT_FALSE(fs::exists(s.C() / "ZIPNAV.TMP"));
  EXPECT_FALSE(fs::exists(s.C() / "ZIPNAV.$$$"));
}

TEST(Maximize, OneArchiveKeepsMembersPathsDatesAndComment) {
  CommandSession s;
  s.MakeZip("A.ZIP", Members('a'), "group comment", kStored);
  const fs::path archive = s.Files() / "A.ZIP";
  const std::string before = Describe(archive);
  const uintmax_t size = fs::file_size(archive);
  s.Press({key::kF4, key::kEnter});
  s.RunUntilWaiting();
  ExpectRepacked(archive, before, size);
  EXPECT_FALSE(fs::exists(s.C() / "ZIPNAV.TMP"));
  EXPECT_EQ(std::distance(fs::directory_iterator(s.Files()), fs::directory_iterator()), 1);
  EXPECT_FALSE(Contains(s.Shown(), "Press ANY KEY"));
}

TEST(Maximize, KeepsTheMembersPreciseTimesAndOwners) {
  CommandSession s;
  // Info-ZIP stores an extended time (UT) and the owners (ux) beside each member's DOS time.
  ASSERT_EQ(RunShell("cd " + ShellQuote(s.Files().string()) +
                     " && printf 'some text %.0s' $(seq 400) > NOTE.TXT && touch -d '2020-03-04 05:06:07' NOTE.TXT"
                     " && zip -q -0 A.ZIP NOTE.TXT && rm NOTE.TXT")
                .status,
            0);
  const fs::path archive = s.Files() / "A.ZIP";
  const uintmax_t size = fs::file_size(archive);
  s.Press({key::kF4});
  s.RunUntilWaiting();
  EXPECT_EQ(s.Row(13, 25, 30), " Maximizing Compression...Done") << s.Shown();
  EXPECT_LT(fs::file_size(archive), size);
  EXPECT_TRUE(UnzipAccepts(archive));
  const std::string fields = RunShell("zipinfo -v " + ShellQuote(archive.string())).out;
  EXPECT_TRUE(Contains(fields, "(UT extra field modtime): 2020 Mar 4 05:06:07")) << fields;
  EXPECT_TRUE(Contains(fields, "ID 0x7875 (Unix UID/GID")) << fields;
}

TEST(Maximize, TheHighlightStaysOnTheRepackedArchive) {
  CommandSession s;
  for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP"}) s.MakeZip(name, Members('x'), "", kStored);
  s.Press({key::kDown, key::kF4, key::kEnter});
  s.RunUntilWaiting();
  // ".." on row 4, then a, b, c: the bar (bright green on grey) on b.zip.
  EXPECT_EQ(s.Row(6, 7, 5), "b.zip");
  EXPECT_EQ(s.h.screen.At(7, 6).attr, 0x7A);
}

TEST(Maximize, EscThenYWhileAToolRunsStopsWithTheArchiveAsItWas) {
  CommandSession s;
  s.MakeZip("A.ZIP", Members('a'), "group comment", kStored);
  const std::string before = ReadHostFile(s.Files() / "A.ZIP");
  // Esc typed while the first step runs; the question then takes Y.
  s.h.keyboard.Press(key::kF4);
  s.h.keyboard.TypeAhead(key::kEsc);
  s.h.keyboard.Press(kKeyY);
  s.RunUntilWaiting();
  EXPECT_TRUE(Contains(s.Shown(), "Stopped - left as it was")) << s.Shown();
  // A stop the user asked for is no error, and the work is no longer going on.
  EXPECT_TRUE(Contains(s.Row(12), "Stopped")) << s.Shown();
  EXPECT_FALSE(Contains(s.Shown(), "ERROR!")) << s.Shown();
  EXPECT_FALSE(Contains(s.Shown(), "Please Wait")) << s.Shown();
  EXPECT_EQ(ReadHostFile(s.Files() / "A.ZIP"), before);
  EXPECT_FALSE(fs::exists(s.C() / "ZIPNAV.TMP"));
  EXPECT_EQ(std::distance(fs::directory_iterator(s.Files()), fs::directory_iterator()), 1);

  // N goes on: the repack ends as usual.
  CommandSession t;
  t.MakeZip("A.ZIP", Members('a'), "", kStored);
  t.h.keyboard.Press(key::kF4);
  t.h.keyboard.TypeAhead(key::kEsc);
  t.h.keyboard.Press(kKeyN);
  t.RunUntilWaiting();
  EXPECT_EQ(t.Row(13, 25, 30), " Maximizing Compression...Done");
  EXPECT_EQ(t.Row(16, 27, 27), " Press ANY KEY to Continue ");
}

// The figures the running step lines show, as each frame goes out.
class StepWatch : public FrameWatch {
 public:
  using FrameWatch::FrameWatch;
  std::set<std::string> shown[2];  // the unpack and the repack rows

 private:
  void Look() override {
    for (int i = 0; i < 2; ++i) {
      const std::string figure = RowText(h_.screen, 12 + i, 51, 4);
      if (figure.ends_with("%")) shown[i].insert(figure);
    }
  }
};

TEST(Maximize, TheRunningStepLineShowsTheToolsPercentage) {
  CommandSession s;
  s.MakeZip("A.ZIP", Members('a'), "", kStored);
  StepWatch watch(s.h);
  Platform platform{*s.h.dos, s.h.screen, s.h.keyboard, watch, watch};
  s.h.keyboard.Press(key::kF4);
  EXPECT_THROW(RunProgram(platform, {"-n"}), ScriptExhausted);
  // A small archive's tools end within one look, so only their last figure is sure.
  for (const std::set<std::string>& step : watch.shown) EXPECT_TRUE(step.contains("100%"));
}

// The keyboard of a terminal made too small while a tool works, where the user then ends
// the program (Esc or q at the notice): the end comes at the runner's first look for a key
// once the repack has files in C:\ZIPNAV.TMP.
class EndedAtTheNotice : public Keyboard {
 public:
  EndedAtTheNotice(Keyboard& keys, fs::path temp_dir) : keys_(keys), temp_dir_(std::move(temp_dir)) {}
  uint16_t Read(KeyMode mode) override { return keys_.Read(mode); }
  bool KeyPressed() override {
    std::error_code ec;
    if (fs::is_directory(temp_dir_) && !fs::is_empty(temp_dir_, ec)) throw ConsoleEnd{0};
    return keys_.KeyPressed();
  }

 private:
  Keyboard& keys_;
  fs::path temp_dir_;
};

TEST(Maximize, EndingAtTheTooSmallNoticeMidRepackCleansDriveCBeforeItEnds) {
  CommandSession s;
  s.MakeZip("A.ZIP", Members('a'), "group comment", kStored);
  const std::string before = ReadHostFile(s.Files() / "A.ZIP");
  EndedAtTheNotice keyboard(s.h.keyboard, s.C() / "ZIPNAV.TMP");
  const Platform& h = s.h.platform();
  Platform platform{h.dos, h.screen, keyboard, h.speaker, h.console};
  s.h.keyboard.Press(key::kF4);
  EXPECT_EQ(RunProgram(platform, {"-n"}), 0);
  for (const char* left : {"ZIPNAV.TMP", "ZIPNAV.$$$", "FILE_ID.DIZ"})
    EXPECT_FALSE(fs::exists(s.C() / left)) << left;
  EXPECT_EQ(ReadHostFile(s.Files() / "A.ZIP"), before);
}

TEST(Maximize, ThreeMarkedArchivesAreEachRepacked) {
  CommandSession s;
  std::vector<std::pair<std::string, uintmax_t>> before;
  for (char c : {'a', 'b', 'c'}) {
    const std::string name = std::string(1, static_cast<char>(c - 32)) + ".ZIP";
    s.MakeZip(name, Members(c), std::string("comment of ") + c, kStored);
    before.emplace_back(Describe(s.Files() / name), fs::file_size(s.Files() / name));
  }
  s.Press({key::kCtrlEnter, key::kF4, kKeyY});
  s.RunUntilWaiting();
  EXPECT_EQ(s.Row(1, 1, 17), " Maximizing..100%");
  EXPECT_TRUE(Contains(s.Row(14), " All Done! (Press a Key)"));
  const char* names[] = {"A.ZIP", "B.ZIP", "C.ZIP"};
  for (int i = 0; i < 3; ++i)
    ExpectRepacked(s.Files() / names[i], before[i].first, before[i].second);
  EXPECT_FALSE(fs::exists(s.C() / "ZIPNAV.TMP"));
}

// A marked name without ZIP stops the run at its "Error!" popup, with the line as it stands.
TEST(Maximize, TheProgressLineAfterEachArchive) {
  struct Case {
    std::vector<const char*> names;
    const char* progress;
  };
  const Case cases[] = {{{"A.LZH", "B.ZIP", "C.ZIP"}, " Maximizing..  0%"},
                        {{"A.ZIP", "B.LZH", "C.ZIP"}, " Maximizing.. 33%"},
                        {{"A.ZIP", "B.ZIP", "C.LZH"}, " Maximizing.. 67%"}};
  for (const Case& c : cases) {
    CommandSession s;
    for (const char* name : c.names) s.MakeZip(name, {{"X.TXT", "x"}});
    s.Press({key::kCtrlEnter, key::kF4, kKeyY});
    s.RunUntilWaiting();
    EXPECT_TRUE(Contains(s.Row(11), "Error!")) << s.Shown();
    EXPECT_EQ(s.Row(1, 1, 17), c.progress);
  }
}

// N repacks nothing and ends on the closing popup as Y does; Esc backs out at once, so the
// next key reaches the panel.
TEST(Maximize, NoToTheQuestionRepacksNothingAndEscBacksOut) {
  CommandSession s;
  s.MakeZip("A.ZIP", Members('a'), "", kStored);
  const std::string before = ReadHostFile(s.Files() / "A.ZIP");
  s.Press({key::kCtrlEnter, key::kF4, kKeyN});
  s.RunUntilWaiting();
  EXPECT_TRUE(Contains(s.Row(14), " All Done! (Press a Key)")) << s.Shown();
  EXPECT_TRUE(Contains(s.Row(13), "Maximizing")) << s.Shown();
  EXPECT_FALSE(Contains(s.Row(1), "Maximizing..")) << s.Shown();
  EXPECT_EQ(ReadHostFile(s.Files() / "A.ZIP"), before);

  CommandSession t;
  t.MakeZip("A.ZIP", Members('a'), "", kStored);
  t.Press({key::kCtrlEnter, key::kF4, key::kEsc, key::kEsc});
  t.RunUntilWaiting();
  EXPECT_FALSE(Contains(t.Shown(), "All Done!"));
  EXPECT_TRUE(Contains(t.Shown(), "Exit Program"));
  EXPECT_EQ(ReadHostFile(t.Files() / "A.ZIP"), before);
}

// Each archive's popup of a marked run closes without a key: it stays as long as its tone
// would sound, with or without a sound output.
TEST(Maximize, EachPopupOfAMarkedRunStaysForItsToneEvenWithoutSound) {
  CommandSession s;
  s.MakeZip("A.ZIP", Members('a'), "", kStored);
  s.Press({key::kCtrlEnter, key::kF4, kKeyY});
  SilentWatch watch(s.h, "Removing Temp Directory..Done");
  Platform platform{*s.h.dos, s.h.screen, s.h.keyboard, watch, watch};
  EXPECT_THROW(RunProgram(platform, {"-n"}), ScriptExhausted);
  EXPECT_TRUE(Contains(s.Row(14), " All Done! (Press a Key)")) << s.Shown();
  EXPECT_GE(watch.shown_ms, 200u);
}

// Paths 36 and 43 characters long, beyond the 40 a DOS work path held: both are repacked.
TEST(Maximize, AMarkedPathOver40CharactersIsRepackedToo) {
  CommandSession s("ABCDEFGH/ABCDEFGH/ABC");
  s.MakeZip("A.ZIP", Members('a'), "", kStored);
  s.MakeZip("LONGNAME.ZIP", Members('l'), "", kStored);
  const std::string a = Describe(s.Files() / "A.ZIP"), longname = Describe(s.Files() / "LONGNAME.ZIP");
  const uintmax_t a_size = fs::file_size(s.Files() / "A.ZIP"),
                  long_size = fs::file_size(s.Files() / "LONGNAME.ZIP");
  s.Press({key::kCtrlEnter, key::kF4, kKeyY});
  s.RunUntilWaiting();
  EXPECT_TRUE(Contains(s.Row(14), " All Done! (Press a Key)")) << s.Shown();
  EXPECT_FALSE(Contains(s.Shown(), "ERROR!"));
  ExpectRepacked(s.Files() / "A.ZIP", a, a_size);
  ExpectRepacked(s.Files() / "LONGNAME.ZIP", longname, long_size);
}

struct LeftAlone {
  const char* what;
  std::function<void(CommandSession&)> arrange;
  const char* why;
};

// Each way the repack must not replace the archive: it stays byte for byte, the popup says
// why, and no temporary directory or copy is left.
TEST(Maximize, LeavesTheArchiveAsItWasWhenTheRepackCannotBeTrusted) {
  const LeftAlone cases[] = {
      {"no temporary directory",
       [](CommandSession& s) { WriteFile(s.C() / "ZIPNAV.TMP", "a plain file"); },
       "C:\\ZIPNAV.TMP cannot be used"},
      {"nothing extracted",
       [](CommandSession& s) { s.MakeZip("A.ZIP", {{"/ONLY.TXT", std::string(4000, 'o')}}); },
       "Nothing could be extracted"},
      {"damaged member",
       [](CommandSession& s) {
         s.MakeZip("A.ZIP", Members('a'), "", kStored);
         s.Damage("A.ZIP", "DOCS/MANUAL.TXT");
       },
       "The archive is damaged"},
      {"a text file under a ZIP name",
       [](CommandSession& s) { WriteFile(s.Files() / "A.ZIP", "just some text\r\n"); },
       "Not a ZIP archive"},
      {"case twins",
       [](CommandSession& s) {
         s.MakeZip("A.ZIP", {{"readme.txt", std::string(900, 'l')},
                             {"README.TXT", std::string(900, 'U')}});
       },
       "Names differ only in case"},
      {"folder twins",
       [](CommandSession& s) {
         s.MakeZip("A.ZIP", {{"Docs/a.txt", std::string(900, 'a')},
                             {"DOCS/b.txt", std::string(900, 'b')}});
       },
       "Names differ only in case"},
      {"encrypted member",
       [](CommandSession& s) {
         ASSERT_EQ(RunShell("cd " + ShellQuote(s.Files().string()) +
                            " && rm A.ZIP && printf 'secret secret' > S.TXT && "
                            "zip -q -P pass A.ZIP S.TXT && rm S.TXT")
                       .status,
                   0);
       },
       "holds members that cannot be checked"},
      {"read-only archive",
       [](CommandSession& s) {
         fs::permissions(s.Files() / "A.ZIP", fs::perms::owner_write, fs::perm_options::remove);
       },
       "The archive is read-only"},
  };
  std::vector<LeftAlone> all(std::begin(cases), std::end(cases));
  if (geteuid() != 0)  // root writes into any folder, so for root there is no such fault
    all.push_back({"read-only folder",
                   [](CommandSession& s) {
                     fs::permissions(s.Files(), fs::perms::owner_write | fs::perms::group_write |
                                                    fs::perms::others_write,
                                     fs::perm_options::remove);
                   },
                   "The folder cannot be written to"});
  for (const LeftAlone& c : all) {
    CommandSession s;
    if (!fs::exists(s.Files() / "A.ZIP")) s.MakeZip("A.ZIP", Members('a'), "", kStored);
    c.arrange(s);
    const std::string before = ReadHostFile(s.Files() / "A.ZIP");
    s.Press({key::kF4});
    s.RunUntilWaiting();
    EXPECT_TRUE(Contains(s.Shown(), c.why)) << c.what << "\n" << s.Shown();
    EXPECT_TRUE(Contains(s.Shown(), "C:\\FILES\\A.ZIP")) << c.what;
    EXPECT_EQ(ReadHostFile(s.Files() / "A.ZIP"), before) << c.what;
    EXPECT_FALSE(fs::is_directory(s.C() / "ZIPNAV.TMP")) << c.what;
    EXPECT_FALSE(fs::exists(s.C() / "ZIPNAV.$$$")) << c.what;
    EXPECT_EQ(std::distance(fs::directory_iterator(s.Files()), fs::directory_iterator()), 1)
        << c.what;
    fs::permissions(s.Files(), fs::perms::owner_all, fs::perm_options::add);
  }
}

// A step whose tool failed is never marked done: here nothing can be extracted (an absolute
// name), so only the temporary directory's two rows say "Done".
TEST(Maximize, AStepWhoseToolFailedIsNeverDone) {
  CommandSession s;
  s.MakeZip("A.ZIP", {{"/ONLY.TXT", std::string(4000, 'o')}});
  s.Press({key::kF4, key::kEnter});
  s.RunUntilWaiting();
  EXPECT_EQ(s.Row(16, 27, 27), " Press ANY KEY to Continue ") << s.Shown();
  const char* done[] = {"Done", "    ", "    ", "Done"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.Row(11 + i, 51, 4), done[i]) << s.Shown();
}

// The repacked copy is made on drive C, never beside the user's files: files of any name in
// the archive's folder stay as they were.
TEST(Maximize, TheUsersFilesBesideTheArchiveAreNeverTouched) {
  CommandSession s;
  s.MakeZip("A.ZIP", Members('a'), "", kStored);
  const char* theirs[] = {"QUILLAR.$$$", "ZIPNAV.$$$", ".A.ZIP.pk00000001", "A.ZIP.~move1"};
  for (const char* name : theirs) WriteFile(s.Files() / name, std::string("user data ") + name);
  const std::string before = Describe(s.Files() / "A.ZIP");
  s.Press({key::kF4, key::kEnter});
  s.RunUntilWaiting();
  EXPECT_EQ(Describe(s.Files() / "A.ZIP"), before);
  EXPECT_FALSE(Contains(s.Shown(), "ERROR!")) << s.Shown();
  for (const char* name : theirs)
    EXPECT_EQ(ReadHostFile(s.Files() / name), std::string("user data ") + name) << name;
  EXPECT_FALSE(fs::exists(s.C() / "ZIPNAV.$$$"));
}

// The deepest folder DOS keeps (64 characters) and tools in C:\BBS\TOOLS\ZIP: with the full
// path the listing line would be 132 characters long, so the steps that name the archive run
// from its own folder by its bare name; nothing is cut and nothing refused.
TEST(Maximize, AnArchiveInTheDeepestFolderIsRepackedByShorterLines) {
  CommandSession s("ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABC", "BBS/TOOLS/ZIP");
  s.MakeZip("ARCHIVE1.ZIP", Members('a'), "deep comment", kStored);
  const fs::path archive = s.Files() / "ARCHIVE1.ZIP";
  const std::string before = Describe(archive);
  const uintmax_t size = fs::file_size(archive);
  s.Press({key::kF4});
  s.RunUntilWaiting();
  EXPECT_FALSE(Contains(s.Shown(), "too long")) << s.Shown();
  for (int row = 11; row <= 14; ++row) EXPECT_EQ(s.Row(row, 51, 4), "Done") << s.Shown();
  s.Press({key::kEnter});
  s.RunUntilWaiting();
  ExpectRepacked(archive, before, size);
  EXPECT_EQ(std::distance(fs::directory_iterator(s.Files()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace zipnav::test
