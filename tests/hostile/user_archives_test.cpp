// The archives that really arrive in upload areas, through the program's commands: case
// twins, encrypted members, methods we do not decode, read-only archives, CP437 names. Each is
// checked with Info-ZIP's listing before and after: every member (name, length, CRC) and the
// comment survive, or the command refuses with a message and the archive is byte for byte as
// it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

#include "tests/support/commands.h"
#include "tests/support/shell.h"

namespace zipnav::test {
namespace {

// Info-ZIP's view of an archive: one "name length CRC" per member from `unzip -v`, and the
// comment from `unzip -z`.
struct Listing {
  std::set<std::string> members;
  std::string comment;
};

Listing ListingOf(const fs::path& archive) {
  Listing listing;
  std::istringstream in(RunShell("unzip -v " + ShellQuote(archive.string())).out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string length, method, size, ratio, date, time, crc;
    if (!(fields >> length >> method >> size >> ratio >> date >> time >> crc)) continue;
    if (crc.size() != 8 || !std::all_of(length.begin(), length.end(), ::isdigit)) continue;
    std::string name;
    std::getline(fields, name);
    listing.members.insert(name.substr(name.find_first_not_of(' ')) + " " + length + " " + crc);
  }
  listing.comment = RunShell("unzip -z " + ShellQuote(archive.string()) + " | tail -n +2").out;
  return listing;
}

void Shell(CommandSession& s, const std::string& command) {
  ASSERT_EQ(RunShell("cd " + ShellQuote(s.Files().string()) + " && " + command).status, 0)
      << command;
}

// A stored member's method field set to 93 (Zstd), which the tools do not decode.
const char* kAsZstd =
    "python3 -c \"import struct\n"
    "b = bytearray(open('A.ZIP', 'rb').read())\n"
    "for sig, at in ((b'PK\\\\x03\\\\x04', 8), (b'PK\\\\x01\\\\x02', 10)):\n"
    "    i = b.find(sig)\n"
    "    b[i + at:i + at + 2] = struct.pack('<H', 93)\n"
    "open('A.ZIP', 'wb').write(b)\"";

struct Case {
  const char* what;
  std::function<void(CommandSession&)> make;  // writes C:\FILES\A.ZIP
  std::vector<uint16_t> keys;
  const char* refusal;  // shown when the command must refuse; null when it must keep all
};

TEST(UserArchives, EveryMemberAndTheCommentSurviveOrTheCommandRefuses) {
  const uint16_t kF9 = key::kF9;
  const Case cases[] = {
      {"F4, case twins",
       [](CommandSession& s) {
         s.MakeZip("A.ZIP", {{"readme.txt", std::string(900, 'l')},
                             {"README.TXT", std::string(900, 'U')}}, "twins");
       },
       {key::kF4}, "Names differ only in case"},
      {"F4, folder twins",
       [](CommandSession& s) {
         s.MakeZip("A.ZIP", {{"Docs/a.txt", std::string(900, 'a')},
                             {"DOCS/A.TXT", std::string(900, 'A')}}, "folders");
       },
       {key::kF4}, "Names differ only in case"},
      {"F4, encrypted member",
       [](CommandSession& s) {
         Shell(s, "printf 'secret secret' > S.TXT && zip -q -P pass A.ZIP S.TXT && rm S.TXT && "
                  "echo bbs | zip -qz A.ZIP");
       },
       {key::kF4}, "cannot be checked"},
      {"F4, Zstd member",
       [](CommandSession& s) {
         Shell(s, "printf 'plain' > S.TXT && zip -q -0 A.ZIP S.TXT && rm S.TXT && " +
                      std::string(kAsZstd));
       },
       {key::kF4}, "cannot be checked"},
      {"F4, read-only archive",
       [](CommandSession& s) {
         s.MakeZip("A.ZIP", {{"A.TXT", std::string(900, 'a')}}, "ro");
         Shell(s, "chmod a-w A.ZIP");
       },
       {key::kF4}, "The archive is read-only"},
      {"F4, CP437 names, folders, stored noise and a comment",
       [](CommandSession& s) {
         Shell(s, "mkdir -p SRC/Sub/Deep && cd SRC && printf 'text text text text' > 'Sub/R\xc3\xa9sum\xc3\xa9.txt' && "
                  "head -c 20000 /dev/urandom > Sub/Deep/NOISE.BIN && printf 'x' > 'Long Name.txt' && "
                  "zip -q -r -0 ../A.ZIP . && cd .. && rm -r SRC && printf 'bbs \\263 ad' | zip -qz A.ZIP");
       },
       {key::kF4, key::kEnter}, nullptr},
      {"F9, a description added beside case twins",
       [](CommandSession& s) {
         s.MakeZip("A.ZIP", {{"FILE_ID.DIZ", "desc\r\n"}, {"readme.txt", "lower"},
                             {"README.TXT", "UPPER"}}, "twins kept");
       },
       {key::kEnter, kF9}, nullptr},
      {"F9, read-only archive",
       [](CommandSession& s) {
         s.MakeZip("A.ZIP", {{"FILE_ID.DIZ", "desc\r\n"}, {"A.TXT", "a"}}, "ro");
         Shell(s, "chmod a-w A.ZIP");
       },
       {key::kEnter, kF9}, "The archive is read-only - not saved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommandSession s;
    c.make(s);
    const fs::path archive = s.Files() / "A.ZIP";
    const Listing before = ListingOf(archive);
    ASSERT_FALSE(before.members.empty());
    const std::string bytes = ReadHostFile(archive);
    s.Press(c.keys);
    s.RunUntilWaiting();
    if (c.refusal) {
      EXPECT_TRUE(Contains(s.Shown(), c.refusal)) << s.Shown();
      EXPECT_EQ(ReadHostFile(archive), bytes);
    } else {
      EXPECT_FALSE(Contains(s.Shown(), "ERROR!")) << s.Shown();
      const Listing after = ListingOf(archive);
      for (const std::string& member : before.members) {
        if (member.starts_with("FILE_ID.DIZ ")) continue;  // the one the save replaces
        EXPECT_TRUE(after.members.count(member)) << member;
      }
      EXPECT_EQ(after.comment, before.comment);
      EXPECT_EQ(RunShell("unzip -tq " + ShellQuote(archive.string())).status, 0);
    }
  }
}

}  // namespace
}  // namespace zipnav::test
