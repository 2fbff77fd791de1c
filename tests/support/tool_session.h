#pragma once
// A whole program run on the headless platform over a drive C seeded as a real install: the
// tools in C:\DOS linked to the built ones, the shipped ZIPNAV.GRP and ZIPNAV.SYS, and the
// program starting in C:\BBS, where a test puts its files. Host commands (Info-ZIP, Python)
// make and check archives.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/keyboard/keys.h"
#include "tests/support/session.h"
#include "tests/support/shell.h"

namespace zipnav::test {

inline dos::Config BbsConfig() {
  dos::Config config;
  config.current_dirs['C'] = "\\BBS";
  return config;
}

class ToolSession {
 public:
  explicit ToolSession(dos::Config config = BbsConfig()) : session_(std::move(config), {}) {
    fs::create_directories(bbs());
    EXPECT_TRUE(test::SeedBuiltDriveC(c()));
  }

  fs::path c() const { return session_.h.drive_c(); }
  fs::path bbs() const { return c() / "BBS"; }
  Headless& h() { return session_.h; }
  Screen& screen() { return session_.h.screen; }

  void Press(std::initializer_list<uint16_t> keys) {
    for (uint16_t key : keys) session_.h.keyboard.Press(key);
  }
  void Type(std::string_view text) { session_.h.keyboard.Type(text); }
  // Runs the program through the keys given so far; it must then be waiting for another.
  void RunToWait() { EXPECT_EQ(session_.Run(), std::nullopt); }
  std::optional<int> Run() { return session_.Run(); }

  ShellRun Host(const std::string& command) { return RunShell(command, bbs()); }
  // A file by its DOS path, found as DOS finds it (case-insensitively); empty when absent.
  std::string Read(std::string_view dos_path) {
    const std::optional<fs::path> host = session_.h.dos->Resolve(dos_path);
    return host ? ReadHostFile(*host) : std::string();
  }
  bool Exists(std::string_view dos_path) { return session_.h.dos->Resolve(dos_path).has_value(); }
  // A Python script run in C:\BBS; fails the test when the script does.
  std::string Python(const std::string& script) {
    const fs::path file = c() / "script.py";
    std::ofstream(file) << script;
    const ShellRun result = Host("python3 " + ShellQuote(file.string()));
    fs::remove(file);
    EXPECT_EQ(result.status, 0) << result.out;
    return result.out;
  }

 private:
  Session session_;
};

// The text of a row of the text area (columns 6 to 51) with trailing blanks removed.
inline std::string AreaRow(const Screen& screen, int row) {
  std::string text = RowText(screen, row, 6, 46);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A ZIP archive in C:\BBS made by Python's zipfile: deflated members dated 14 March 1996
// 12:00 (one minute apart), and a comment.
inline void MakeZip(ToolSession& s, const std::string& archive, const std::vector<Member>& members,
                    const std::string& comment = "") {
  const fs::path parts = s.c() / "PARTS";
  fs::create_directories(parts);
  std::string script = "import zipfile\nz = zipfile.ZipFile('" + archive + "', 'w', zipfile.ZIP_DEFLATED)\n";
  for (size_t i = 0; i < members.size(); ++i) {
    const fs::path part = parts / std::to_string(i);
    std::ofstream(part, std::ios::binary) << members[i].data;
    script += "z.writestr(zipfile.ZipInfo('" + members[i].name + "', (1996, 3, 14, 12, " +
              std::to_string(i) + ", 0)), open('" + part.string() + "', 'rb').read(), zipfile.ZIP_DEFLATED)\n";
  }
  const fs::path comment_file = parts / "comment";
  std::ofstream(comment_file, std::ios::binary) << comment;
  script += "z.comment = open('" + comment_file.string() + "', 'rb').read()\nz.close()\n";
  s.Python(script);
  fs::remove_all(parts);
}

// One line per member: name, date and time as stored, then the archive comment as the
// last line.
inline std::string ZipSummary(ToolSession& s, const std::string& archive) {
  return s.Python("import zipfile\nz = zipfile.ZipFile('" + archive + "')\n"
                  "for i in z.infolist(): print(i.filename, i.date_time)\n"
                  "print(z.comment)\n");
}

}  // namespace zipnav::test
