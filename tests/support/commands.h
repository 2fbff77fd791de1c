#pragma once
// A whole program run over a drive C whose C:\DOS holds the real tools, archives made and
// checked by Python's zipfile and Info-ZIP unzip, and the keys the commands take.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/keyboard/keys.h"
#include "tests/support/session.h"
#include "tests/support/shell.h"

namespace zipnav::test {

inline constexpr uint16_t kKeyY = 0x1579, kKeyN = 0x316E;

// A session in C:\FILES holding only what a test writes there.
class CommandSession : public Session {
 public:
  // start: the directory below C:\FILES ("A/B", host form) where the program starts and the
  // archives go.
  // tool_dir: a directory below C:\ (host form) that holds the tools and comes first on the
  // DOS PATH, so the command lines start with its longer tool paths.
  explicit CommandSession(const std::string& start = "", const std::string& tool_dir = "");
  fs::path C() const { return h.drive_c(); }
  fs::path Files() const { return files_; }

  // Writes a ZIP made by Python's zipfile: members deflated (or stored), dated 2001-05-06
  // 07:08:10 (directories too), with the given archive comment.
  void MakeZip(const std::string& name, const std::vector<Member>& members,
               const std::string& comment = "", bool stored = false) const;
  // Flips bytes in the middle of one member's stored data, so it fails its CRC.
  void Damage(const std::string& name, const std::string& member) const;

  void Press(const std::vector<uint16_t>& keys) {
    for (uint16_t k : keys) h.keyboard.Press(k);
  }
  // Runs until the program waits for a key past the script.
  void RunUntilWaiting() { ASSERT_EQ(Run(), std::nullopt); }
  std::string Shown() const { return ScreenText(h.screen); }
  std::string Row(int row, int col = 1, int len = kScreenColumns) const {
    return RowText(h.screen, row, col, len);
  }

 private:
  fs::path files_;
};

// One line per member, name, size, CRC and date, then the comment: what a repack must keep.
std::string Describe(const fs::path& archive);
// Info-ZIP's verdict: true when `unzip -t` accepts the archive.
bool UnzipAccepts(const fs::path& archive);
// The member names Info-ZIP lists, in archive order.
std::vector<std::string> UnzipNames(const fs::path& archive);

}  // namespace zipnav::test
