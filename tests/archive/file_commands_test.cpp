// Rename, move, make directory and delete: the whole program on the headless platform over
// a real drive C, with the real interpreter, MOVE and DELTREE, each checked on the disk and
// on the screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/keyboard/keys.h"
#include "tests/support/session.h"

namespace zipnav::test {
namespace {

constexpr uint16_t kKeyY = 0x1559, kKeyN = 0x314E;
const fs::path kBin = ZIPNAV_BIN_DIR;

std::vector<std::string> PlaceholdersWithoutMoveAndDeltree() {
  std::vector<std::string> files = kLocatedFiles;
  std::erase_if(files, [](const std::string& f) { return f == "MOVE.EXE" || f == "DELTREE.EXE"; });
  return files;
}

// The names the panel shows, top to bottom.
std::vector<std::string> Listed(const Screen& screen) {
  std::vector<std::string> names;
  for (int row = 4; row <= 22; ++row) {
    std::string name = RowText(screen, row, 7, 13);
    name.erase(name.find_last_not_of(' ') + 1);
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

// A session's drive C (C:\FILES holds GAMES.ZIP, TOOLS.LZH and NEW, and is where the
// program starts) with the real MOVE and DELTREE in tool_dir on the DOS PATH.
class Drive {
 public:
  explicit Drive(dos::Config config = SessionConfig(), const std::string& tool_dir = "DOS")
      : s(std::move(config), PlaceholdersWithoutMoveAndDeltree()) {
    fs::create_directories(C() / tool_dir);
    fs::create_symlink(kBin / "move", C() / tool_dir / "MOVE.EXE");
    fs::create_symlink(kBin / "deltree", C() / tool_dir / "DELTREE.EXE");
    WriteFile(C() / "FILES" / "GAMES.ZIP", "games");
    WriteFile(C() / "FILES" / "TOOLS.LZH", "tools");
  }
  fs::path C() const { return s.h.drive_c(); }
  const Screen& screen() const { return s.h.screen; }

  // Runs the program over the keys until it waits for the next one.
  void Keys(const std::vector<uint16_t>& keys, std::string_view typed = {}) {
    for (uint16_t k : keys) s.h.keyboard.Press(k);
    s.h.keyboard.Type(typed);
    EXPECT_EQ(s.Run(), std::nullopt);
  }
  void Keys(const std::vector<uint16_t>& keys, std::string_view typed,
            const std::vector<uint16_t>& after) {
    for (uint16_t k : keys) s.h.keyboard.Press(k);
    s.h.keyboard.Type(typed);
    Keys(after);
  }

  Session s;
};

// At start the panel reads: "..", games.zip (highlighted), new, tools.lzh.
const std::vector<std::string> kStartListing = {"..", "games.zip", "new", "tools.lzh"};

TEST(FileCommands, TheNamePromptsTakeElevenCharactersInsideBrackets) {
  for (const auto& [key, title] : {std::pair{key::kAltR, "New File Name"},
                                   std::pair{key::kIns, "New Directory"}}) {
    SCOPED_TRACE(title);
    Drive d;
    d.Keys({key}, "ABCDEFGHIJKLM");
    EXPECT_EQ(RowText(d.screen(), 13, 34, 13), title);
    // Past the last cell each typed character overwrites it.
    EXPECT_EQ(RowText(d.screen(), 14, 33, 16), " [ABCDEFGHIJM] \xB3");
    EXPECT_EQ(d.screen().At(35, 14).attr, 0x4F);
  }
}

// The name on the highlight bar (file or directory colours on grey).
std::string Highlighted(const Screen& screen) {
  for (int row = 4; row <= 22; ++row)
    if (screen.At(7, row).attr == 0x7A || screen.At(7, row).attr == 0x7B) {
      std::string name = RowText(screen, row, 7, 13);
      name.erase(name.find_last_not_of(' ') + 1);
      return name;
    }
  return "";
}

TEST(FileCommands, EscInANamePromptOrAQuestionChangesNothingAndGivesTheScreenBack) {
  Drive before;
  before.Keys({key::kDown});
  // Alt+R and Ins with a name typed; Del's Y/N question, where Esc is No.
  for (uint16_t command : {key::kAltR, key::kIns, key::kDel}) {
    SCOPED_TRACE(command);
    const std::string typed = command == key::kDel ? "" : "OTHER";
    Drive d;
    d.Keys({key::kDown, command}, typed, {key::kEsc});
    EXPECT_EQ(ReadHostFile(d.C() / "FILES" / "GAMES.ZIP"), "games");
    EXPECT_TRUE(fs::is_directory(d.C() / "FILES" / "NEW"));
    EXPECT_EQ(std::distance(fs::directory_iterator(d.C() / "FILES"), fs::directory_iterator()), 3);
    EXPECT_EQ(d.screen().SaveAll().cells, before.screen().SaveAll().cells);
    // No popup is left waiting: the next key moves the highlight.
    Drive next;
    next.Keys({key::kDown, command}, typed, {key::kEsc, key::kDown});
    EXPECT_EQ(Highlighted(next.screen()), "tools.lzh");
  }
}

TEST(FileCommands, AfterACommandTheHighlightStaysOnItsEntryOrTheOneAfterIt) {
  struct Case {
    std::vector<uint16_t> keys;
    std::string typed;
    std::vector<uint16_t> after;
    std::string highlighted;
  };
  // C:\FILES holds .., a.zip, b.zip, c.zip, d.zip, games.zip, new, tools.lzh, zz.zip.
  const Case cases[] = {
      // Alt+R on the fifth file: the bar follows it to its new name.
      {{key::kDown, key::kDown, key::kDown, key::kDown, key::kAltR}, "RENAMED.ZIP", {key::kEnter},
       "renamed.zip"},
      {{key::kDown, key::kDown, key::kAltR}, "ZZZ.ZIP", {key::kEnter}, "zzz.zip"},
      // A rename refused: the bar stays where it was.
      {{key::kDown, key::kAltR}, "D.ZIP", {key::kEnter, key::kEnter}, "b.zip"},
      // Moved away: the entry after it.
      {{key::kDown, key::kDown, key::kAltM}, "", {key::kRight, key::kDown, key::kEnter}, "d.zip"},
      // A new directory: the bar on it.
      {{key::kDown, key::kIns}, "MADE", {key::kEnter}, "made"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed + " -> " + c.highlighted);
    Drive d;
    for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP", "ZZ.ZIP"})
      WriteFile(d.C() / "FILES" / name, name);
    d.Keys(c.keys, c.typed, c.after);
    EXPECT_EQ(Highlighted(d.screen()), c.highlighted);
  }
}

TEST(FileCommands, RenameGivesAFileOrDirectoryItsTypedNameInDosForm) {
  struct Case {
    int downs;
    std::string typed, from, to, listed;
  };
  const Case cases[] = {
      {0, "ARCADE.ZIP", "GAMES.ZIP", "ARCADE.ZIP", "arcade.zip"},
      // The field holds 11 characters; every part is cut to 8.3. No longer an archive,
      // the file leaves the panel's listing.
      {0, "MYARCHIVE.Z", "GAMES.ZIP", "MYARCHIV.Z", ""},
      {0, "ABCDEFGHIJK", "GAMES.ZIP", "ABCDEFGH", ""},
      {0, "arc.zip", "GAMES.ZIP", "ARC.ZIP", "arc.zip"},
      {1, "OLD", "NEW", "OLD", "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Drive run;
    WriteFile(run.C() / "FILES" / "NEW" / "IN.TXT", "inside");
    std::vector<uint16_t> keys(c.downs, key::kDown);
    keys.push_back(key::kAltR);
    run.Keys(keys, c.typed, {key::kEnter});
    EXPECT_FALSE(fs::exists(run.C() / "FILES" / c.from));
    ASSERT_TRUE(fs::exists(run.C() / "FILES" / c.to));
    if (c.downs == 0) EXPECT_EQ(ReadHostFile(run.C() / "FILES" / c.to), "games");
    else EXPECT_EQ(ReadHostFile(run.C() / "FILES" / c.to / "IN.TXT"), "inside");
    const std::vector<std::string> listed = Listed(run.screen());
    if (c.listed.empty()) {
      EXPECT_EQ(listed, (std::vector<std::string>{"..", "new", "tools.lzh"}));
    } else {
      EXPECT_NE(std::find(listed.begin(), listed.end(), c.listed), listed.end());
      EXPECT_EQ(listed.size(), kStartListing.size());
    }
  }
}

TEST(FileCommands, RenameOntoATakenNameSaysInvalidFilenameAndChangesNothing) {
  for (const char* typed : {"TOOLS.LZH", "tools.lzh", "NEW", "", "A*.ZIP"}) {
    SCOPED_TRACE(typed);
    Drive d;
    d.Keys({key::kAltR}, typed, {key::kEnter});
    EXPECT_EQ(RowText(d.screen(), 13, 37, 6), "ERROR!");
    EXPECT_EQ(RowText(d.screen(), 14, 31, 19), " Invalid Filename! ");
    EXPECT_EQ(d.screen().At(31, 14).attr, 0x4F);

    Drive after;
    after.Keys({key::kAltR}, typed, {key::kEnter, key::kEnter});
    EXPECT_EQ(ReadHostFile(after.C() / "FILES" / "GAMES.ZIP"), "games");
    EXPECT_EQ(ReadHostFile(after.C() / "FILES" / "TOOLS.LZH"), "tools");
    EXPECT_TRUE(fs::is_directory(after.C() / "FILES" / "NEW"));
    EXPECT_EQ(Listed(after.screen()), kStartListing);
  }
}

TEST(FileCommands, InsMakesADirectoryInThePanelsDirectory) {
  Drive d;
  d.Keys({key::kIns}, "UPLOADS.NEW", {key::kEnter});
  EXPECT_TRUE(fs::is_directory(d.C() / "FILES" / "UPLOADS.NEW"));
  EXPECT_EQ(Listed(d.screen()),
            (std::vector<std::string>{"..", "games.zip", "new", "tools.lzh", "uploads.new"}));
  EXPECT_EQ(d.screen().GetCursorShape(), CursorShape::Hidden);
}

TEST(FileCommands, AnUnusableDirectoryNameSaysSoAndMakesNothing) {
  for (const char* typed : {"NEW", "games.zip", "", "A*B", "NUL"}) {
    SCOPED_TRACE(typed);
    Drive d;
    d.Keys({key::kIns}, typed, {key::kEnter});
    EXPECT_EQ(RowText(d.screen(), 14, 28, 25), " Invalid Directory Name! ");

    Drive after;
    after.Keys({key::kIns}, typed, {key::kEnter, key::kEnter});
    EXPECT_EQ(std::distance(fs::directory_iterator(after.C() / "FILES"), fs::directory_iterator()),
              3);
    EXPECT_EQ(Listed(after.screen()), kStartListing);
  }
}

TEST(FileCommands, DelAsksAndDeletesTheFileUnderTheCursor) {
  {
    Drive d;
    d.Keys({key::kDel});
    EXPECT_EQ(RowText(d.screen(), 13, 37, 6), "Delete");
    EXPECT_EQ(RowText(d.screen(), 14, 29, 23), " Are You Sure (Y/N) ?  ");
    EXPECT_EQ(d.screen().CursorCol(), 50);
    EXPECT_EQ(d.screen().CursorRow(), 14);
    EXPECT_EQ(d.screen().GetCursorShape(), CursorShape::Normal);
  }
  Drive no;
  no.Keys({key::kDel, kKeyN});
  EXPECT_EQ(ReadHostFile(no.C() / "FILES" / "GAMES.ZIP"), "games");
  EXPECT_EQ(Listed(no.screen()), kStartListing);

  Drive yes;
  yes.Keys({key::kDel, kKeyY});
  EXPECT_FALSE(fs::exists(yes.C() / "FILES" / "GAMES.ZIP"));
  EXPECT_EQ(ReadHostFile(yes.C() / "FILES" / "TOOLS.LZH"), "tools");
  // The entry leaves the list without a read: the highlight stays on its place.
  EXPECT_EQ(Listed(yes.screen()), (std::vector<std::string>{"..", "new", "tools.lzh"}));
  EXPECT_EQ(yes.screen().At(6, 5).attr, 0x7B);
}

TEST(FileCommands, DelOnADirectoryDeletesItsWholeTreeButNeverWhereALinkPoints) {
  TempDir outside;
  outside.Write("KEEP.TXT", "keep");
  struct Case {
    std::string name;
    bool link;
  };
  for (const Case& c : {Case{"NEW", false}, Case{"LINKED", true}}) {
    SCOPED_TRACE(c.name);
    Drive d;
    WriteFile(d.C() / "FILES" / "NEW" / "SUB" / "DEEP.TXT", "deep");
    WriteFile(d.C() / "FILES" / "NEW" / "TOP.TXT", "top");
    if (c.link) {
      fs::remove_all(d.C() / "FILES" / "NEW");
      fs::create_directory_symlink(outside.path(), d.C() / "FILES" / "LINKED");
    }
    d.Keys({key::kDown, key::kDel, kKeyY});
    EXPECT_FALSE(fs::exists(fs::symlink_status(d.C() / "FILES" / c.name)));
    EXPECT_EQ(Listed(d.screen()), (std::vector<std::string>{"..", "games.zip", "tools.lzh"}));
    EXPECT_EQ(ReadHostFile(outside.path() / "KEEP.TXT"), "keep");
  }
}

// A file nothing can remove while this lives: immutable where the file system and our
// rights allow it, otherwise in a directory without write permission.
class Undeletable {
 public:
  explicit Undeletable(fs::path file) : file_(std::move(file)) {
    fs::permissions(file_.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    SetImmutable(true);
  }
  ~Undeletable() {
    SetImmutable(false);
    fs::permissions(file_.parent_path(), fs::perms::owner_all);
  }

 private:
  void SetImmutable(bool on) {
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0) ::close(fd);
  }
  fs::path file_;
};

TEST(FileCommands, ADirectoryDeltreeCouldNotRemoveStaysInTheList) {
  Drive d;
  WriteFile(d.C() / "FILES" / "NEW" / "SUB" / "IN.TXT", "kept");
  {
    Undeletable pinned(d.C() / "FILES" / "NEW" / "SUB" / "IN.TXT");
    d.Keys({key::kDown, key::kDel, kKeyY});
  }
  if (!fs::exists(d.C() / "FILES" / "NEW")) GTEST_SKIP() << "no way here to keep a file";
  EXPECT_EQ(ReadHostFile(d.C() / "FILES" / "NEW" / "SUB" / "IN.TXT"), "kept");
  EXPECT_EQ(Listed(d.screen()), kStartListing);
}

// Looks at the popup line each time the screen would go out: after every tool run and at
// every delay, so each percentage is seen as it was shown.
class ProgressWatch : public FrameWatch {
 public:
  using FrameWatch::FrameWatch;
  std::vector<std::string> shown;

 private:
  void Look() override {
    const std::string line = RowText(h_.screen, 14, 31, 19);
    if (line.starts_with(" Please Wait..") && (shown.empty() || shown.back() != line))
      shown.push_back(line);
  }
};

TEST(FileCommands, DelWithFourMarkedDeletesThemAllAfterOneQuestionShowingEachStep) {
  Drive d;
  WriteFile(d.C() / "FILES" / "A.ZIP", "a");
  WriteFile(d.C() / "FILES" / "B.ZIP", "b");
  // The cursor on NEW, which is not marked and stays.
  for (uint16_t k : {key::kCtrlEnter, key::kEnd, key::kUp, key::kDel}) d.s.h.keyboard.Press(k);
  ProgressWatch watch(d.s.h);
  Platform platform{*d.s.h.dos, d.s.h.screen, d.s.h.keyboard, watch, watch};
  {
    Drive question;
    question.Keys({key::kCtrlEnter, key::kDel});
    EXPECT_EQ(RowText(question.screen(), 13, 32, 17), "Delete Selections");
  }
  d.s.h.keyboard.Press(kKeyY);
  EXPECT_THROW(RunProgram(platform, {"-n"}), ScriptExhausted);
  EXPECT_EQ(watch.shown, (std::vector<std::string>{" Please Wait.. 25% ", " Please Wait.. 50% ",
                                                   " Please Wait.. 75% ", " Please Wait..100% "}));
  for (const char* name : {"A.ZIP", "B.ZIP", "GAMES.ZIP", "TOOLS.LZH"})
    EXPECT_FALSE(fs::exists(d.C() / "FILES" / name)) << name;
  EXPECT_TRUE(fs::is_directory(d.C() / "FILES" / "NEW"));
  // Straight back to the re-read panel: no closing popup, no marks.
  EXPECT_EQ(Listed(d.screen()), (std::vector<std::string>{"..", "new"}));
  Drive start;
  start.Keys({});
  for (int row = 12; row <= 16; ++row)
    EXPECT_EQ(RowText(d.screen(), row, 27, 27), RowText(start.screen(), row, 27, 27));
}

TEST(FileCommands, AltMMovesTheItemIntoTheDirectoryPickedInTheTree) {
  {
    Drive d;
    d.Keys({key::kAltM});
    // The tree over drive C, standing on the panel's directory; a yellow frame as the
    // panel's.
    EXPECT_EQ(d.screen().At(6, 4), (Cell{0xD5, 0x0E}));
    EXPECT_NE(RowText(d.screen(), 4, 7, 29).find(" C:\\FILES "), std::string::npos);
    EXPECT_EQ(RowText(d.screen(), 5, 7, 4), " C:\\");
    EXPECT_EQ(RowText(d.screen(), 6, 7, 6), " \xC3\xC4" "DOS");
    EXPECT_EQ(RowText(d.screen(), 7, 7, 8), " \xC0+FILES");
    EXPECT_EQ(d.screen().At(10, 7).attr, 0x70);
  }
  Drive d;
  d.Keys({key::kAltM, key::kRight, key::kDown, key::kEnter});
  EXPECT_FALSE(fs::exists(d.C() / "FILES" / "GAMES.ZIP"));
  EXPECT_EQ(ReadHostFile(d.C() / "FILES" / "NEW" / "GAMES.ZIP"), "games");
  EXPECT_EQ(Listed(d.screen()), (std::vector<std::string>{"..", "new", "tools.lzh"}));
}

TEST(FileCommands, TheMoveTargetIsOnDriveCWhateverThePanelsDrive) {
  TempDir other;
  other.Write("UP.ZIP", "upload");
  dos::Config config = SessionConfig();
  config.drives['D'] = other.path();
  config.current_drive = 'D';
  Drive d(config);
  d.Keys({key::kAltM, key::kEnter});  // the tree stands on C's current directory
  EXPECT_FALSE(fs::exists(other.path() / "UP.ZIP"));
  EXPECT_EQ(ReadHostFile(d.C() / "FILES" / "UP.ZIP"), "upload");
}

TEST(FileCommands, EscInTheTreeMovesNothingAndGivesTheScreenBack) {
  Drive before;
  before.Keys({});
  for (const std::vector<uint16_t>& keys :
       {std::vector<uint16_t>{key::kAltM, key::kEsc},
        std::vector<uint16_t>{key::kAltM, key::kRight, key::kDown, key::kEsc}}) {
    Drive d;
    d.Keys(keys);
    EXPECT_EQ(ReadHostFile(d.C() / "FILES" / "GAMES.ZIP"), "games");
    EXPECT_TRUE(fs::is_empty(d.C() / "FILES" / "NEW"));
    EXPECT_EQ(d.screen().SaveAll().cells, before.screen().SaveAll().cells);
  }
}

TEST(FileCommands, MovingADirectoryIntoItselfLosesNothing) {
  Drive d;
  WriteFile(d.C() / "FILES" / "NEW" / "IN.TXT", "inside");
  d.Keys({key::kDown, key::kAltM, key::kRight, key::kDown, key::kEnter});
  EXPECT_EQ(ReadHostFile(d.C() / "FILES" / "NEW" / "IN.TXT"), "inside");
  EXPECT_EQ(Listed(d.screen()), kStartListing);
}

// MOVE refuses to put a file where a directory of its name stands; the user is told the
// item did not move instead of seeing the tree close as if it had.
TEST(FileCommands, AMoveThatMoveRefusesNamesTheItemAndLosesNothing) {
  Drive d;
  fs::create_directories(d.C() / "FILES" / "NEW" / "GAMES.ZIP");
  WriteFile(d.C() / "FILES" / "NEW" / "GAMES.ZIP" / "IN.TXT", "inside");
  d.Keys({key::kAltM, key::kRight, key::kDown, key::kEnter});
  EXPECT_NE(ScreenText(d.screen()).find(" Not Moved: GAMES.ZIP"), std::string::npos)
      << ScreenText(d.screen());
  EXPECT_EQ(ReadHostFile(d.C() / "FILES" / "GAMES.ZIP"), "games");
  EXPECT_EQ(ReadHostFile(d.C() / "FILES" / "NEW" / "GAMES.ZIP" / "IN.TXT"), "inside");
}

TEST(FileCommands, NothingActsOnTheParentEntryOrADriveEntry) {
  TempDir other;
  dos::Config config = SessionConfig();
  config.drives['D'] = other.path();
  struct Case {
    const char* where;
    std::vector<uint16_t> to_entry;
  };
  const Case places[] = {
      {"..", {key::kHome}},
      {"[D:]", {key::kF7, key::kHome}},
      {".. with files marked", {key::kCtrlEnter, key::kHome}},
  };
  for (const Case& place : places) {
    for (uint16_t command : {key::kDel, key::kAltR, key::kAltM}) {
      SCOPED_TRACE(std::string(place.where) + " " + std::to_string(command));
      Drive at(config);
      // A file that a drive entry's bare letter would name.
      WriteFile(at.C() / "FILES" / "D", "not a drive");
      at.Keys(place.to_entry);
      const int clicks = at.s.h.speaker.Clicks();

      Drive d(config);
      WriteFile(d.C() / "FILES" / "D", "not a drive");
      std::vector<uint16_t> keys = place.to_entry;
      keys.push_back(command);
      d.Keys(keys);
      EXPECT_EQ(d.screen().SaveAll().cells, at.screen().SaveAll().cells);
      EXPECT_EQ(d.s.h.speaker.Clicks(), clicks + 1);  // the loop's click alone
      EXPECT_EQ(ReadHostFile(d.C() / "FILES" / "D"), "not a drive");
      EXPECT_EQ(ReadHostFile(d.C() / "FILES" / "GAMES.ZIP"), "games");
      EXPECT_EQ(ReadHostFile(d.C() / "FILES" / "TOOLS.LZH"), "tools");
    }
  }
}

// A panel directory so deep that the directory and a name pass the 40 characters a work
// path holds.
dos::Config DeepStart() {
  dos::Config config = SessionConfig();
  config.current_dirs['C'] = "\\FILES\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC";
  return config;
}

TEST(FileCommands, AWorkPathOverFortyCharactersSkipsItsItemAndNamesIt) {
  const fs::path deep = "FILES/AAAAAAAA/BBBBBBBB/CCCCCCCC";
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    std::string typed;
  };
  const Case cases[] = {
      // C:\FILES\AAAAAAAA\BBBBBBBB\CCCCCCCC\X.ZIP is 41: cut it would rename to X.ZI.
      {"rename", {key::kAltR}, "X.ZIP"},
      // Cut to 40 the path would name the directory GAME, which DELTREE would take whole.
      {"delete marked", {key::kCtrlEnter, key::kDel, kKeyY}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drive d(DeepStart());
    WriteFile(d.C() / deep / "GAMES.ZIP", "games");
    WriteFile(d.C() / deep / "GAME" / "KEEP.TXT", "keep");
    std::vector<uint16_t> keys = c.keys;
    if (!c.typed.empty()) {
      d.Keys(keys, c.typed, {key::kEnter});
    } else {
      d.Keys(keys);
    }
    EXPECT_EQ(RowText(d.screen(), 13, 37, 6), "ERROR!");
    EXPECT_EQ(RowText(d.screen(), 14, 26, 29), " Path Too Long: GAMES.ZIP    ");
    EXPECT_EQ(d.screen().At(26, 14).attr, 0x4F);

    Drive after(DeepStart());
    WriteFile(after.C() / deep / "GAMES.ZIP", "games");
    WriteFile(after.C() / deep / "GAME" / "KEEP.TXT", "keep");
    if (!c.typed.empty()) {
      after.Keys(keys, c.typed, {key::kEnter, key::kEnter});
    } else {
      keys.push_back(key::kEnter);
      after.Keys(keys);
    }
    EXPECT_EQ(ReadHostFile(after.C() / deep / "GAMES.ZIP"), "games");
    EXPECT_EQ(ReadHostFile(after.C() / deep / "GAME" / "KEEP.TXT"), "keep");
    EXPECT_EQ(Listed(after.screen()), (std::vector<std::string>{"..", "game", "games.zip"}));
  }
}

TEST(FileCommands, ACommandLineOver124CharactersSkipsItsItemAndNamesIt) {
  // Tools 70 characters deep and an item 54 characters long make lines of 133 and more.
  const std::string tools = "T\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF";
  const fs::path start = "FILES/AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD";
  dos::Config config = SessionConfig();
  config.path = "C:\\DOS;C:\\" + tools;
  config.current_dirs['C'] = "\\FILES\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD";
  std::string tool_dir = tools;
  std::replace(tool_dir.begin(), tool_dir.end(), '\\', '/');
  for (const std::vector<uint16_t>& keys :
       {std::vector<uint16_t>{key::kDel, kKeyY}, std::vector<uint16_t>{key::kAltM, key::kEnter}}) {
    Drive d(config, tool_dir);
    WriteFile(d.C() / start / "GAMES.ZIP", "games");
    d.Keys(keys);
    EXPECT_EQ(RowText(d.screen(), 14, 26, 29), " Line Too Long: GAMES.ZIP    ");

    Drive after(config, tool_dir);
    WriteFile(after.C() / start / "GAMES.ZIP", "games");
    std::vector<uint16_t> then = keys;
    then.push_back(key::kEnter);
    after.Keys(then);
    EXPECT_EQ(ReadHostFile(after.C() / start / "GAMES.ZIP"), "games");
    EXPECT_EQ(Listed(after.screen()), (std::vector<std::string>{"..", "games.zip"}));
    EXPECT_EQ(ScreenText(after.screen()).find("Command Too Long"), std::string::npos);
  }
}

}  // namespace
}  // namespace zipnav::test
