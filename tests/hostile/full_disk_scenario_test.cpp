// The program itself on a full drive C: what it tells the user must rest on a report that
// was really written. A test whose report could not be captured is no clean test.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/archive_commands/commands.h"
#include "tests/support/small_disk.h"

namespace zipnav::test {
namespace {

// Drive C as a full small disk for every program the session runs, while it lives.
class FullDriveC {
 public:
  explicit FullDriveC(const fs::path& c) : disk_(c) {
    disk_.Fill(0);
    for (const std::string& entry : disk_.Env()) {
      const size_t equals = entry.find('=');
      names_.push_back(entry.substr(0, equals));
      setenv(names_.back().c_str(), entry.substr(equals + 1).c_str(), 1);
    }
  }
  ~FullDriveC() {
    for (const std::string& name : names_) unsetenv(name.c_str());
  }

 private:
  SmallDisk disk_;
  std::vector<std::string> names_;
};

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

}  // namespace
}  // namespace zipnav::test
