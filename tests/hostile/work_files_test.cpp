// The program's work files on drive C under attack and on a full disk: what another process
// plants at C:\FILE_ID.DIZ or C:\ZIPNAV.$$$ while the program runs never takes a write out of
// drive C nor stops a command; an archive's directory named FILE_ID.DIZ never becomes one on
// drive C; a description that cannot be fetched is never offered for replacing; and the start
// removes only what the program itself left there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <strings.h>

#include <cstdlib>
#include <optional>
#include <functional>

#include "tests/support/commands.h"
#include "tests/support/planted.h"
#include "tests/support/small_disk.h"

namespace zipnav::test {
namespace {

struct WorkFileCommand {
  const char* what;
  const char* planted_at;  // host name in C:\, as the attacker spells it
  std::function<void(CommandSession&)> setup;
  std::vector<uint16_t> keys;
  const char* shows;  // what the screen holds when the command did its work, or said why not
                      // ("|" between the two)
};

bool ShowsOneOf(const std::string& screen, const std::string& texts) {
  const size_t bar = texts.find('|');
  return Contains(screen, texts.substr(0, bar)) ||
         (bar != std::string::npos && Contains(screen, texts.substr(bar + 1)));
}

void GoodZip(CommandSession& s) {
  s.MakeZip("GOOD.ZIP", {{"FILE_ID.DIZ", "Hostile test\r\n"}, {"A.TXT", std::string(2000, 'a')}});
}

const std::vector<WorkFileCommand>& Commands() {
  static const std::vector<WorkFileCommand> commands = {
      {"F2 on a sound archive", "FILE_ID.DIZ", GoodZip, {key::kF2}, "No Errors in ZIP"},
      {"F2 and its repair", "file_id.diz",
       [](CommandSession& s) {
         GoodZip(s);
         s.Damage("GOOD.ZIP", "A.TXT");
       },
       {key::kF2, kKeyN, kKeyY, kKeyN},
       "Test/Fix Complete"},
      {"F3", "FILE_ID.DIZ", GoodZip, {key::kF3}, "Searching ZIP"},
      {"Enter", "FILE_ID.DIZ", GoodZip, {key::kEnter}, "Hostile test"},
      {"F9 after an edit", "FILE_ID.DIZ", GoodZip,
       {key::kEnter, key::kF5, BiosCodeOfChar('X'), key::kEsc, key::kF9}, "FILE_ID Saved!!"},
      {"F4", "ZIPNAV.$$$", GoodZip, {key::kF4}, " Maximizing Compression...Done"},
      {"F4 and its test report", "FILE_ID.DIZ", GoodZip, {key::kF4}, " Maximizing Compression...Done"},
      // The temporary directory: used when what stood there could be cleared, else refused.
      {"F4 through C:\\ZIPNAV.TMP", "ZIPNAV.TMP", GoodZip, {key::kF4},
       " Maximizing Compression...Done|C:\\ZIPNAV.TMP cannot be used"},
      {"Alt+V through C:\\ZIPNAV.TMP", "zipnav.tmp", GoodZip, {key::kAltV},
       "file_id.diz|The temporary directory cannot be made"},
  };
  return commands;
}

// Planted after the start (which would clear it) and before the command's key.
TEST(HostileWorkFiles, WhatIsPlantedAtAWorkFileNeverTakesAWriteOutOfDriveC) {
  for (const WorkFileCommand& command : Commands()) {
    for (const PlantedKind& planted : kPlantedKinds) {
      const std::string what = command.what + std::string(" over ") + planted.what;
      SCOPED_TRACE(what);
      CommandSession s;
      command.setup(s);
      Outside outside;
      const auto before = outside.Tree();
      s.h.keyboard.Then([&] { outside.Plant(planted.kind, s.C() / command.planted_at); });
      s.Press(command.keys);
      s.RunUntilWaiting();
      EXPECT_TRUE(ShowsOneOf(s.Shown(), command.shows)) << s.Shown();
      EXPECT_EQ(outside.Tree(), before);
      for (const auto& entry : fs::directory_iterator(s.C())) {
        const std::string name = entry.path().filename();
        if (strcasecmp(name.c_str(), "FILE_ID.DIZ") == 0 || strcasecmp(name.c_str(), "ZIPNAV.$$$") == 0) {
          EXPECT_TRUE(IsOwnPlainFile(entry.path())) << name;
        }
      }
      EXPECT_TRUE(UnzipAccepts(s.Files() / "GOOD.ZIP"));
    }
  }
}

// An archive whose FILE_ID.DIZ is a directory (with a file in it) has no description: Enter
// asks whether to make one and leaves no directory of that name on drive C, and the next
// archive's commands work.
TEST(HostileWorkFiles, ADirectoryNamedFileIdDizIsNoDescriptionAndBreaksNothing) {
  CommandSession s;
  s.MakeZip("DIR.ZIP", {{"FILE_ID.DIZ/", ""}, {"FILE_ID.DIZ/X", "inside"}});
  GoodZip(s);
  s.Press({key::kEnter});
  s.h.keyboard.Then([&] {
    EXPECT_TRUE(Contains(s.Shown(), "No FILE_ID.DIZ Present!")) << s.Shown();
    EXPECT_FALSE(fs::exists(fs::symlink_status(s.C() / "FILE_ID.DIZ")));
  });
  s.Press({kKeyN, key::kDown, key::kF2});
  s.RunUntilWaiting();
  EXPECT_TRUE(Contains(s.Shown(), "No Errors in ZIP")) << s.Shown();
  EXPECT_TRUE(IsOwnPlainFile(s.C() / "FILE_ID.DIZ"));
}

// A description that is there but cannot be fetched is never taken for a missing one: the
// popup says why, nothing opens, and nothing offers to write over the archive's own.
TEST(HostileWorkFiles, AFetchThatFailsSaysWhyAndNeverOffersToCreateOne) {
  struct Case {
    const char* what;
    bool full_disk;
    bool damaged;
    const char* says;
  };
  const Case cases[] = {
      {"drive C full", true, false, "Not Enough Disk Space on C:"},
      {"a damaged description", false, true, "Damaged, Refused or Unreadable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommandSession s;
    s.MakeZip("GOOD.ZIP", {{"FILE_ID.DIZ", std::string(3000, 'd') + "\r\n"}, {"A.TXT", "a"}});
    if (c.damaged) s.Damage("GOOD.ZIP", "FILE_ID.DIZ");
    const std::string archive = ReadHostFile(s.Files() / "GOOD.ZIP");
    std::optional<FullDriveC> full;
    if (c.full_disk) full.emplace(s.C());
    s.Press({key::kEnter});
    s.RunUntilWaiting();
    EXPECT_TRUE(Contains(s.Shown(), c.says)) << s.Shown();
    EXPECT_TRUE(Contains(s.Shown(), "FILE_ID.DIZ Not Fetched")) << s.Shown();
    EXPECT_FALSE(Contains(s.Shown(), "create one")) << s.Shown();
    EXPECT_FALSE(fs::exists(s.C() / "FILE_ID.DIZ"));
    EXPECT_EQ(ReadHostFile(s.Files() / "GOOD.ZIP"), archive);
  }
}

// F9 when the work file cannot be written (a read-only one put there meanwhile): a popup says
// so, and the screen with the text stays, to be saved again.
TEST(HostileWorkFiles, AWorkFileThatCannotBeWrittenKeepsTheScreenAndItsText) {
  CommandSession s;
  GoodZip(s);
  s.Press({key::kEnter, key::kF5, BiosCodeOfChar('X'), key::kEsc});
  s.h.keyboard.Then([&] { fs::permissions(s.C() / "FILE_ID.DIZ", fs::perms::owner_read); });
  s.Press({key::kF9});
  s.h.keyboard.Then([&] {
    EXPECT_TRUE(Contains(s.Shown(), "The work file cannot be written - not saved")) << s.Shown();
  });
  s.Press({key::kEnter});
  s.RunUntilWaiting();
  EXPECT_EQ(s.Row(6, 6, 13), "Xostile test ") << s.Shown();
  EXPECT_TRUE(Contains(s.Row(1), "[GOOD.ZIP]")) << s.Shown();
  EXPECT_NE(RunShell("unzip -p GOOD.ZIP FILE_ID.DIZ", s.Files()).out.find("Hostile test"), std::string::npos);
}

// The start removes what a run that ended early left at the work names; a user's file of such
// a name from before that run, or after one that ended by itself, stays.
TEST(HostileWorkFiles, TheStartRemovesOnlyWhatTheProgramLeft) {
  const char* names[] = {"FILE_ID.DIZ", "zipnav.$$$"};
  {
    CommandSession s;
    for (const char* name : names) WriteFile(s.C() / name, "the user's own");
    s.RunUntilWaiting();  // no run before: these are the user's
    for (const char* name : names) EXPECT_EQ(ReadHostFile(s.C() / name), "the user's own") << name;
    // That run ended early. It began after the user's files were made (its mark says when).
    const fs::path mark = s.C() / ".zipnav-run";
    ASSERT_TRUE(fs::exists(mark));
    fs::last_write_time(mark, fs::last_write_time(mark) + std::chrono::seconds(5));
    s.RunUntilWaiting();
    for (const char* name : names) EXPECT_EQ(ReadHostFile(s.C() / name), "the user's own") << name;
  }
  {
    CommandSession s;
    s.RunUntilWaiting();  // ends early; what follows is made while it would still run
    for (const char* name : names) WriteFile(s.C() / name, "left by the run");
    fs::create_directories(s.C() / "File_Id.Diz" / "X");
    Outside outside;
    fs::create_symlink(outside.path() / "victim.txt", s.C() / "ZIPNAV.$$$");
    s.RunUntilWaiting();
    for (const char* name : {"FILE_ID.DIZ", "zipnav.$$$", "File_Id.Diz", "ZIPNAV.$$$"})
      EXPECT_FALSE(fs::exists(fs::symlink_status(s.C() / name))) << name;
    EXPECT_EQ(ReadHostFile(outside.path() / "victim.txt"), "the victim's own text\n");
  }
  {
    CommandSession s;
    s.Press({key::kEsc, kKeyY});
    EXPECT_EQ(s.Run(), 0);  // ends by itself
    for (const char* name : names) WriteFile(s.C() / name, "the user's own");
    s.RunUntilWaiting();
    for (const char* name : names) EXPECT_EQ(ReadHostFile(s.C() / name), "the user's own") << name;
  }
}

}  // namespace
}  // namespace zipnav::test
