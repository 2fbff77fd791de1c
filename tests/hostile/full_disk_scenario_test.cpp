// The program itself on a full drive C: what it tells the user must rest on a report that
// was really written. A test whose report could not be captured is no clean test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>

#include "tests/support/commands.h"
#include "tests/support/small_disk.h"

namespace zipnav::test {
namespace {

TEST(FullDriveC, ADamagedArchiveIsNeverCalledClean) {
  CommandSession s;
  s.MakeZip("BAD.ZIP", {{"A.TXT", std::string(3000, 'a')}, {"B.TXT", std::string(3000, 'b')}});
  s.Damage("BAD.ZIP", "B.TXT");
  FullDriveC full(s.C());
  s.Press({key::kF2});
  s.RunUntilWaiting();
  EXPECT_FALSE(Contains(s.Shown(), "No Errors in ZIP")) << s.Shown();
  EXPECT_TRUE(Contains(s.Shown(), "no report")) << s.Shown();
}

// Room on drive C for the test report but not for the repaired archive: the repair says so,
// and the archive and drive C stay as they were.
TEST(FullDriveC, ARepairWithoutRoomSaysSo) {
  CommandSession s;
  std::mt19937 noise(7);
  std::string big(300000, '\0');
  for (char& byte : big) byte = static_cast<char>(noise());
  s.MakeZip("BAD.ZIP", {{"NOISE.BIN", big}, {"B.TXT", std::string(3000, 'b')}});
  s.Damage("BAD.ZIP", "B.TXT");
  const std::string before = ReadHostFile(s.Files() / "BAD.ZIP");
  FullDriveC full(s.C(), 8);
  s.Press({key::kF2, kKeyN, kKeyY});
  s.RunUntilWaiting();
  EXPECT_TRUE(Contains(s.Shown(), "Not enough disk space for C:\\DOS\\PKFIXED.ZIP - left as it was"))
      << s.Shown();
  EXPECT_EQ(ReadHostFile(s.Files() / "BAD.ZIP"), before);
  EXPECT_FALSE(fs::exists(s.C() / "DOS" / "PKFIXED.ZIP"));
}

// An LHA archive converted on a full drive C: no ZIP, the source kept, and the reason.
TEST(FullDriveC, AConversionWithoutRoomSaysSo) {
  CommandSession s;
  fs::copy_file(fs::path(ZIPNAV_FIXTURES_DIR) / "lzh/lha213_lh5.lzh", s.Files() / "OLD.LZH");
  FullDriveC full(s.C());
  s.Press({key::kEnter, kKeyY});
  s.RunUntilWaiting();
  EXPECT_TRUE(Contains(s.Shown(), "Not Enough Disk Space On C!")) << s.Shown();
  EXPECT_TRUE(fs::exists(s.Files() / "OLD.LZH"));
  EXPECT_FALSE(fs::exists(s.Files() / "OLD.ZIP"));
}

// Room on drive C for the members but not for the repacked archive: F4 says so, and before it
// does, everything the run wrote on drive C (the extracted members, the copy, PKZIP's work
// files) is gone again.
TEST(FullDriveC, ARepackWithoutRoomLeavesTheArchiveAndNothingOfTheRun) {
  CommandSession s;
  ASSERT_EQ(std::system(("head -c 300000 /dev/urandom > '" + (s.Files() / "NOISE.BIN").string() +
                         "' && cd '" + s.Files().string() + "' && zip -q -0 A.ZIP NOISE.BIN && rm NOISE.BIN")
                            .c_str()),
            0);
  const std::string before = ReadHostFile(s.Files() / "A.ZIP");
  FullDriveC full(s.C(), (450 << 10) / 4096);
  std::set<std::string> on_c;
  for (const auto& entry : fs::recursive_directory_iterator(s.C())) on_c.insert(entry.path());
  s.Press({key::kF4});
  s.RunUntilWaiting();
  // The shim fills the disk for the tools only, so the step that meets it is the repack.
  EXPECT_TRUE(Contains(s.Shown(), "Not enough disk space on drive C for the repacked copy - left as it was"))
      << s.Shown();
  EXPECT_EQ(ReadHostFile(s.Files() / "A.ZIP"), before);
  // The running program's instance lock, its mark of a run under way and the last report are
  // its own, not the run's.
  std::set<std::string> after;
  for (const auto& entry : fs::recursive_directory_iterator(s.C()))
    if (entry.path().filename() != "FILE_ID.DIZ" && entry.path().filename() != "ZIPNAV.LCK" &&
        entry.path().filename() != ".zipnav-run")
      after.insert(entry.path());
  on_c.erase((s.C() / "FILE_ID.DIZ").string());
  EXPECT_EQ(after, on_c);
}

}  // namespace
}  // namespace zipnav::test
