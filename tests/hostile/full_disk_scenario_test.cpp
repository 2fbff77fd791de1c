// The program itself on a full drive C: what it tells the user must rest on a report that
// was really written. A test whose report could not be captured is no clean test.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cstdlib>
#include <set>

#include "tests/archive_commands/commands.h"

namespace zipnav::test {
namespace {

// Puts a 1 MiB tmpfs over a session's drive C, with what the drive held, then fills it.
class FullDriveC {
 public:
  explicit FullDriveC(const fs::path& c) : c_(c) {
    const std::string copy = "cp -a '" + c.string() + "/.' '" + saved_.path().string() + "/'";
    if (std::system(copy.c_str()) != 0) return;
    mounted_ = mount("tmpfs", c.c_str(), "tmpfs", 0, "size=1m") == 0;
    if (!mounted_) return;
    const std::string back = "cp -a '" + saved_.path().string() + "/.' '" + c.string() + "/'";
    mounted_ = std::system(back.c_str()) == 0;
    std::system(("dd if=/dev/zero of='" + (c / "FILLER").string() + "' bs=4k >/dev/null 2>&1").c_str());
  }
  ~FullDriveC() {
    if (mounted_) umount2(c_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  fs::path c_;
  TempDir saved_;
  bool mounted_ = false;
};

TEST(FullDriveC, ADamagedArchiveIsNeverCalledClean) {
  CommandSession s;
  s.MakeZip("BAD.ZIP", {{"A.TXT", std::string(3000, 'a')}, {"B.TXT", std::string(3000, 'b')}});
  s.Damage("BAD.ZIP", "B.TXT");
  FullDriveC full(s.C());
  if (!full.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (not root?)";
  s.Press({key::kF2});
  s.RunUntilWaiting();
  EXPECT_FALSE(Contains(s.Shown(), "No Errors in ZIP")) << s.Shown();
  EXPECT_TRUE(Contains(s.Shown(), "no report")) << s.Shown();
}

// Room on drive C for the members but not for the repacked copy: F4 says so, and before it
// does, everything the run wrote on drive C (the extracted members, the copy, PKZIP's work
// files) is gone again.
TEST(FullDriveC, ARepackWithoutRoomLeavesTheArchiveAndNothingOfTheRun) {
  CommandSession s;
  ASSERT_EQ(std::system(("head -c 300000 /dev/urandom > '" + (s.Files() / "NOISE.BIN").string() +
                         "' && cd '" + s.Files().string() + "' && zip -q -0 A.ZIP NOISE.BIN && rm NOISE.BIN")
                            .c_str()),
            0);
  const std::string before = ReadText(s.Files() / "A.ZIP");
  FullDriveC full(s.C());
  if (!full.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (not root?)";
  const fs::path filler = s.C() / "FILLER";
  fs::resize_file(filler, fs::file_size(filler) - std::min<uintmax_t>(fs::file_size(filler), 450 << 10));
  std::set<std::string> on_c;
  for (const auto& entry : fs::recursive_directory_iterator(s.C())) on_c.insert(entry.path());
  s.Press({key::kF4});
  s.RunUntilWaiting();
  EXPECT_TRUE(Contains(s.Shown(), "No room on drive C for the repacked copy")) << s.Shown();
  EXPECT_EQ(ReadText(s.Files() / "A.ZIP"), before);
  // The running program's instance lock and the last report are its own, not the run's.
  std::set<std::string> after;
  for (const auto& entry : fs::recursive_directory_iterator(s.C()))
    if (entry.path().filename() != "FILE_ID.DIZ" && entry.path().filename() != "ZIPNAV.LCK")
      after.insert(entry.path());
  on_c.erase((s.C() / "FILE_ID.DIZ").string());
  EXPECT_EQ(after, on_c);
}

}  // namespace
}  // namespace zipnav::test
