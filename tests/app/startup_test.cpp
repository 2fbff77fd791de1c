#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/session.h"

namespace zipnav::test {
namespace {

// Compared as a whole list, so a missing, extra or reordered entry fails, the closing {500, 0}
// included.
const std::vector<Tone> kErrorTone = {{0, 200}, {200, 0}, {200, 100}, {500, 0}};

// Takes the list by value, so the shared kLocatedFiles keeps its entries. Names must match
// exactly, case included.
std::vector<std::string> Without(std::vector<std::string> files,
                                 const std::vector<std::string>& missing) {
  std::erase_if(files, [&](const std::string& f) {
    return std::find(missing.begin(), missing.end(), f) != missing.end();
  });
  return files;
}

TEST(StartUp, TheFirstMissingFileInSearchOrderEndsIt) {
  struct Case {
    std::vector<std::string> missing;
    std::string line;
  };
  const Case cases[] = {
      {kLocatedFiles, "Error: ZIPNAV.GRP must be in current path!"},
      {{"ZIPNAV.SYS"}, "Error: ZIPNAV.SYS must be in current path!"},
      {{"LHA.EXE", "PKZIP.EXE"}, "Error: PKZIP.EXE must be in current path!"},
      // PKZIPFIX comes before PKUNZIP in the search, though after it in the listing.
      {{"PKUNZIP.EXE", "PKZIPFIX.EXE"}, "Error: PKZIPFIX.EXE must be in current path!"},
      {{"MOVE.EXE", "DELTREE.EXE"}, "Error: DELTREE.EXE must be in current path!"},
      {{"LHA.EXE"}, "Error: LHA.EXE must be in current path!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Session s(SessionConfig(), Without(kLocatedFiles, c.missing));
    const Screen::Saved before = s.h.screen.SaveAll();
    EXPECT_EQ(s.Run({"-v"}), 1);
    EXPECT_EQ(s.h.console.lines, std::vector<std::string>{c.line});
    EXPECT_EQ(s.h.speaker.tones(), kErrorTone);
    EXPECT_FALSE(s.h.console.full_screen);
    EXPECT_EQ(s.h.keyboard.waits(), 0);
    EXPECT_EQ(s.h.screen.SaveAll().cells, before.cells);
  }
}

TEST(StartUp, OldDosIsRefusedBeforeAnyFileIsSearched) {
  dos::Config config = SessionConfig();
  config.version = 0x0005;  // 5.0
  Session s(config, {});
  EXPECT_EQ(s.Run(), 1);
  EXPECT_EQ(s.h.console.lines, std::vector<std::string>{"Error: Dos 6.x or better required!"});
  EXPECT_EQ(s.h.speaker.tones(), kErrorTone);
}

TEST(StartUp, ListsTheLocatedFilesForDashV) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"-v"}, {"-v", "-n"}}) {
    Session s;
    EXPECT_EQ(s.Run(args), 0);
    const std::vector<std::string> expected = {
        "<clear>",
        "ZIPNAV.EXE will use the following files:-",
        "",
        "ZIPNAV.GRP  = C:\\DOS\\ZIPNAV.GRP",
        "ZIPNAV.SYS  = C:\\DOS\\ZIPNAV.SYS",
        "PKZIP.EXE   = C:\\DOS\\PKZIP.EXE",
        "PKUNZIP.EXE = C:\\DOS\\PKUNZIP.EXE",
        "PKZIPFIX.EXE= C:\\DOS\\PKZIPFIX.EXE",
        "LHA.EXE     = C:\\DOS\\LHA.EXE",
        "MOVE.EXE    = C:\\DOS\\MOVE.EXE",
        "DELTREE.EXE = C:\\DOS\\DELTREE.EXE",
        "ARJ.EXE     = not found - ARJ archives cannot be converted",
        "ARC.EXE     = not found - ARC archives cannot be converted",
    };
    EXPECT_EQ(s.h.console.lines, expected);
    EXPECT_FALSE(s.h.console.full_screen);
    EXPECT_EQ(s.h.keyboard.waits(), 0);
    EXPECT_TRUE(s.h.speaker.tones().empty());
  }
}

// The converters Enter uses, where it finds them: on the DOS PATH, like the rest.
TEST(StartUp, DashVNamesTheConvertersFound) {
  std::vector<std::string> install = kLocatedFiles;
  install.push_back("ARJ.EXE");
  install.push_back("ARC.EXE");
  Session s(SessionConfig(), install);
  EXPECT_EQ(s.Run({"-v"}), 0);
  ASSERT_EQ(s.h.console.lines.size(), 13u);
  EXPECT_EQ(s.h.console.lines[11], "ARJ.EXE     = C:\\DOS\\ARJ.EXE");
  EXPECT_EQ(s.h.console.lines[12], "ARC.EXE     = C:\\DOS\\ARC.EXE");
}

TEST(StartUp, OnlyTheExactFirstArgumentCounts) {
  // Anything but "-v" first starts the full-screen program, which then waits for keys.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-n", "-v"}, {"-V"}, {"-n"}, {"x", "-v"}, {"-N"}}) {
    SCOPED_TRACE(args.front());
    Session s;
    EXPECT_EQ(s.Run(args), std::nullopt);
    EXPECT_TRUE(s.h.console.lines.empty());
    EXPECT_TRUE(s.h.console.full_screen);
  }
}

TEST(StartUp, TheLongestPathDosAllowsIsKeptWhole) {
  // A directory part of 64 characters, the DOS limit, and a full 8.3 name: 79 in all.
  const std::vector<std::string> parts = {"AAAAAAAA", "BBBBBBBB", "CCCCCCCC", "DDDDDDDD",
                                          "EEEEEEEE", "GGGGGGGG.G", "HHHHHHH"};
  std::string dir;
  fs::path host;
  Session s(SessionConfig(), Without(kLocatedFiles, {"PKZIPFIX.EXE"}));
  host = s.h.drive_c();
  for (const std::string& part : parts) {
    dir += "\\" + part;
    host /= part;
  }
  ASSERT_EQ(dir.size(), 64u);
  WriteFile(host / "PKZIPFIX.EXE", "");
  dos::Config config = s.h.dos->config();
  config.path = "C:" + dir + ";C:\\DOS";
  *s.h.dos = dos::Machine(config);
  const std::string full = "C:" + dir + "\\PKZIPFIX.EXE";
  ASSERT_EQ(full.size(), 79u);
  EXPECT_EQ(s.Run({"-v"}), 0);
  ASSERT_EQ(s.h.console.lines.size(), 13u);  // the clear, ten lines, the two converters
  EXPECT_EQ(s.h.console.lines[7], "PKZIPFIX.EXE= " + full);
}

TEST(StartUp, ASecondInstanceOnTheSameDriveCSaysSoAndEnds) {
  Session s;
  std::optional<dos::InstanceLock> first;
  {
    dos::Result<dos::InstanceLock> lock = s.h.dos->LockDriveC();
    ASSERT_TRUE(lock) << lock.message();
    // The lock moves out of the block's result into first, so it is held through the next Run and
    // released by reset().
    first.emplace(std::move(*lock));
  }
  // A second instance ends with 1, while a missing file or an old DOS ends with 0.
  EXPECT_EQ(s.Run(), 1);
  ASSERT_EQ(s.h.console.lines.size(), 1u);
  EXPECT_NE(s.h.console.lines[0].find("already running"), std::string::npos);
  EXPECT_FALSE(s.h.console.full_screen);
  EXPECT_EQ(s.h.keyboard.waits(), 0);

  first.reset();  // the first instance ended: the next one starts
  s.h.console.lines.clear();
  EXPECT_EQ(s.Run(), std::nullopt);
  EXPECT_TRUE(s.h.console.lines.empty());
  EXPECT_TRUE(s.h.console.full_screen);
}

TEST(StartUp, TheInstanceLockIsNoFileOnDriveC) {
  Session s;
  EXPECT_EQ(s.Run(), std::nullopt);
  EXPECT_FALSE(fs::exists(s.h.drive_c() / "ZIPNAV.LCK"));
}

}  // namespace
}  // namespace zipnav::test
