// ARJ and ARC archives stay outside the ZIP-only commands, though Enter converts them: F4
// on one marked, F3 and Alt+V on one show the "Error!" popup and change nothing.
#include <gtest/gtest.h>

#include "tests/support/commands.h"

namespace zipnav::test {
namespace {

const fs::path kFixtures = fs::path(ZIPNAV_FIXTURES_DIR);

TEST(OldArchives, ZipOnlyCommandsShowTheirErrorAndLeaveTheArchive) {
  struct Case {
    const char* fixture;
    const char* name;
  };
  for (const Case& c : {Case{"arj/M1.ARJ", "OLD.ARJ"}, Case{"arc/NORMAL.ARC", "OLD.ARC"}}) {
    for (const std::vector<uint16_t>& keys :
         {std::vector<uint16_t>{key::kCtrlEnter, key::kF4, kKeyY}, {key::kF3}, {key::kAltV}}) {
      SCOPED_TRACE(std::string(c.name) + " key " + std::to_string(keys[0]));
      CommandSession s;
      fs::copy_file(kFixtures / c.fixture, s.Files() / c.name);
      s.Press(keys);
      s.RunUntilWaiting();
      EXPECT_TRUE(Contains(s.Row(11), "Error!")) << s.Shown();
      EXPECT_EQ(ReadHostFile(s.Files() / c.name), ReadHostFile(kFixtures / c.fixture));
      EXPECT_FALSE(fs::exists(s.Files() / "OLD.ZIP"));
      EXPECT_FALSE(fs::exists(s.C() / "ZIPNAV.TMP"));
    }
  }
}

}  // namespace
}  // namespace zipnav::test
