// The program itself on a full drive C: what it tells the user must rest on a report that
// was really written. A test whose report could not be captured is no clean test.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cstdlib>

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

}  // namespace
}  // namespace zipnav::test
