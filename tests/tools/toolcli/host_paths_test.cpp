// The tools as a BBS package or an upload script runs them: archives and targets by host
// paths with long names, blanks and mixed case, outside every drive, from a working folder
// outside every drive; single members out; files already there kept or replaced as asked.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/headless.h"
#include "tests/support/run_tool.h"
#include "tests/support/shell.h"
#include "tests/support/small_disk.h"

namespace zipnav::test {
namespace {

// A sandbox: drive C, the uploads in "Up Loads/Long.Folder" and a working folder, both
// outside the drive.
class HostPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(drive_);
    fs::create_directories(uploads_);
    fs::create_directories(work_);
    fs::create_directories(out_);
    const ShellRun zip = RunShell(
        "mkdir src && printf 'Good \\260\\261 upload\\r\\n' > src/FILE_ID.DIZ && echo a > src/A.TXT && "
        "(cd src && zip -q " + ShellQuote((uploads_ / "Good Upload.ZIP").string()) +
            " FILE_ID.DIZ A.TXT) && rm -r src",
        sandbox_.path());
    ASSERT_EQ(zip.status, 0) << zip.out;
    const fs::path fixtures = ZIPNAV_FIXTURES_DIR;
    fs::copy_file(fixtures / "lzh/lha213_subdir.lzh", uploads_ / "Sub Dir.Lzh");
    fs::copy_file(fixtures / "arj/M4.ARJ", uploads_ / "Up Load.Arj");
    fs::copy_file(fixtures / "arc/NORMAL.ARC", uploads_ / "Old Upload.arc");
  }

  // {up} and {out} in the words stand for the absolute upload and target folders.
  ToolResult Run(const std::string& tool, std::vector<std::string> args, const fs::path& cwd,
                 const std::vector<std::string>& env = {}) {
    for (std::string& arg : args) {
      for (const auto& [mark, folder] : {std::pair{std::string("{up}"), uploads_}, std::pair{std::string("{out}"), out_}})
        if (size_t at = arg.find(mark); at != std::string::npos) arg.replace(at, mark.size(), folder.string());
    }
    return RunTool(tool, args, cwd, "C=" + drive_.string(), env);
  }

  TempDir sandbox_;
  fs::path drive_ = sandbox_.path() / "drive";
  fs::path uploads_ = sandbox_.path() / "Up Loads" / "Long.Folder";
  fs::path work_ = sandbox_.path() / "Work Folder";
  fs::path out_ = sandbox_.path() / "Target Folder";
};

TEST_F(HostPaths, EveryToolFindsArchivesAndTargetsByHostPathsAndWritesOnlyThere) {
  struct Case {
    const char* what;
    std::string tool;
    std::vector<std::string> args;
    std::vector<std::string> prints;
    std::vector<std::string> work_files;  // what the working folder holds afterwards
    std::vector<std::string> out_files;   // and the target folder
  };
  const std::vector<Case> cases = {
      {"pkunzip lists by an absolute path", "pkunzip", {"-v", "{up}/Good Upload.ZIP"},
       {"FILE_ID.DIZ", "A.TXT"}, {}, {}},
      {"pkunzip lists by a relative path", "pkunzip", {"-v", "../Up Loads/Long.Folder/Good Upload.ZIP"},
       {"FILE_ID.DIZ"}, {}, {}},
      {"pkunzip finds the archive without its extension", "pkunzip", {"-t", "{up}/Good Upload"},
       {"FILE_ID.DIZ"}, {}, {}},
      {"pkunzip extracts one member into a host target", "pkunzip",
       {"-o", "{up}/Good Upload.ZIP", "{out}", "file_id.diz"}, {"Extracting: FILE_ID.DIZ"}, {},
       {"FILE_ID.DIZ"}},
      {"pkunzip extracts into the working folder", "pkunzip", {"{up}/Good Upload.ZIP"}, {},
       {"A.TXT", "FILE_ID.DIZ"}, {}},
      {"pkzipfix repairs by a host path", "pkzipfix", {"{up}/Good Upload.ZIP"}, {"recovered"},
       {"PKFIXED.ZIP"}, {}},
      {"lha extracts into the working folder", "lha", {"e", "{up}/Sub Dir.Lzh"}, {}, {"hello.txt"}, {}},
      {"lha extracts one member as listed, in another case", "lha",
       {"x", "{up}/Sub Dir.Lzh", "{out}/", "SUBDIR\\SUBDIR2\\HELLO.TXT"}, {}, {},
       {"subdir", "subdir/subdir2", "subdir/subdir2/hello.txt"}},
      {"arj takes an absolute path for no switch", "arj", {"l", "{up}/Up Load.Arj"}, {"NOTE.TXT"}, {}, {}},
      {"arj extracts one member flat into a host target", "arj",
       {"e", "-y", "{up}/Up Load.Arj", "{out}", "sub/note.txt"}, {}, {}, {"NOTE.TXT"}},
      {"arj still takes /Y for its switch", "arj", {"e", "/Y", "{up}/Up Load.Arj", "{out}", "*.bin"}, {}, {},
       {"PACKED.BIN", "RAND.BIN", "RUNS.BIN", "SKEW.BIN"}},
      {"arj extracts by a wildcard into the working folder", "arj", {"e", "{up}/Up Load.Arj", "*.txt"},
       {}, {"EMPTY.TXT", "NOTE.TXT", "TEXT.TXT"}, {}},
      {"arc extracts one member into the working folder", "arc", {"e", "{up}/Old Upload.arc", "text.txt"},
       {}, {"TEXT.TXT"}, {}},
      {"arc extracts into a host target", "arc", {"x", "{up}/Old Upload", "{out}"}, {}, {},
       {"EMPTY.TXT", "PACKED.BIN", "RAND.BIN", "RUNS.BIN", "SKEW.BIN", "TEXT.TXT"}},
  };
  for (const Case& c : cases) {
    fs::remove_all(work_);
    fs::remove_all(out_);
    fs::create_directories(work_);
    fs::create_directories(out_);
    const ToolResult ran = Run(c.tool, c.args, work_);
    EXPECT_EQ(ran.exit_code, 0) << c.what << ": " << ran.output;
    for (const std::string& part : c.prints) EXPECT_TRUE(Contains(ran.output, part)) << c.what << ": " << ran.output;
    EXPECT_EQ(TreeOf(work_), c.work_files) << c.what << ": " << ran.output;
    EXPECT_EQ(TreeOf(out_), c.out_files) << c.what << ": " << ran.output;
    EXPECT_EQ(TreeOf(drive_), std::vector<std::string>{}) << c.what << ": nothing goes to drive C";
  }
}

TEST_F(HostPaths, MissingArchivesAndTargetsAreNamedAsTyped) {
  struct Case {
    std::string tool;
    std::vector<std::string> args;
    int exit_code;
    std::string prints;
  };
  const std::vector<Case> cases = {
      {"pkunzip", {"-v", "{up}/None.ZIP"}, 1, "ZIP file not found: " + uploads_.string() + "/None.ZIP"},
      {"pkunzip", {"{up}/Good Upload.ZIP", "{out}/none/"}, 1, "Target directory not found: " + out_.string() + "/none/"},
      {"lha", {"e", "{up}/None.LZH"}, 1, "Archive not found: " + uploads_.string() + "/None.LZH"},
      {"arj", {"l", "/no/such/X.ARJ"}, 6, "Can't find /no/such/X.ARJ"},
      {"arj", {"l", "{up}/Up Load.Arj", "-q"}, 7, "Unknown switch: -q"},
      {"arc", {"e", "{up}/Old Upload.arc", "NONE.TXT"}, 1, "No member matches"},
  };
  for (const Case& c : cases) {
    const ToolResult ran = Run(c.tool, c.args, work_);
    EXPECT_EQ(ran.exit_code, c.exit_code) << c.tool << ": " << ran.output;
    EXPECT_TRUE(Contains(ran.output, c.prints)) << c.tool << ": " << ran.output;
    EXPECT_TRUE(fs::is_empty(work_)) << c.tool;
  }
}

TEST_F(HostPaths, PkzipWritesAndUpdatesAnArchiveByHostPaths) {
  const ToolResult made = Run("pkzip", {"{out}/New Archive", "{up}/Sub Dir.Lzh", "../Up Loads/Long.Folder/*.Arj"}, work_);
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const fs::path archive = out_ / "New Archive.zip";  // the extension in the case typed
  const std::string listed = RunShell("unzip -Z1 " + ShellQuote(archive.string())).out;
  EXPECT_EQ(listed, "Sub Dir.Lzh\nUp Load.Arj\n") << made.output;
  const ToolResult deleted = Run("pkzip", {"-d", "{out}/New Archive.zip", "sub dir.lzh"}, work_);
  EXPECT_EQ(deleted.exit_code, 0) << deleted.output;
  EXPECT_EQ(RunShell("unzip -Z1 " + ShellQuote(archive.string())).out, "Up Load.Arj\n") << deleted.output;
  EXPECT_EQ(RunShell("unzip -tq " + ShellQuote(archive.string())).status, 0);
  EXPECT_TRUE(fs::is_empty(work_));
  EXPECT_TRUE(fs::is_empty(drive_));
}

// The free-space check counts the members asked for, not the whole archive.
TEST_F(HostPaths, OneMemberNeedsRoomForItselfAlone) {
  const ShellRun big = RunShell(
      "python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); from make_lzh_fixtures import level1; "
      "open(sys.argv[2], \"wb\").write(level1(b\"BIG.BIN\", bytes(200000)) + level1(b\"SMALL.TXT\", b\"small\") + b\"\\0\")' " +
      ShellQuote(std::string(ZIPNAV_SOURCE_DIR) + "/tests/tools/lha") + " " + ShellQuote((uploads_ / "Big Upload.Lzh").string()));
  ASSERT_EQ(big.status, 0) << big.out;
  SmallDisk disk(out_);
  disk.Fill(4);  // a page for each member below, far less than any archive holds
  const struct {
    std::string tool;
    std::vector<std::string> args;
    std::string made;
  } cases[] = {
      {"lha", {"e", "{up}/Big Upload.Lzh", "{out}", "SMALL.TXT"}, "small.txt"},
      {"arj", {"e", "{up}/Up Load.Arj", "{out}", "SUB\\NOTE.TXT"}, "NOTE.TXT"},
      {"arc", {"e", "{up}/Old Upload.arc", "{out}", "RAND.BIN"}, "RAND.BIN"},
  };
  for (const auto& c : cases) {
    const ToolResult ran = Run(c.tool, c.args, work_, disk.Env());
    EXPECT_EQ(ran.exit_code, 0) << c.tool << ": " << ran.output;
    EXPECT_TRUE(fs::exists(out_ / c.made)) << c.tool << ": " << ran.output;
  }
  const ToolResult whole = Run("lha", {"e", "{up}/Big Upload.Lzh", "{out}"}, work_, disk.Env());
  EXPECT_NE(whole.exit_code, 0) << whole.output;
  EXPECT_TRUE(Contains(whole.output, "Not enough disk space")) << whole.output;
}

// --json: every line one JSON object a JSON reader takes, the names as the listing shows them.
TEST_F(HostPaths, EveryToolListsOneJsonObjectALine) {
  const ShellRun quoted = RunShell("mkdir q && echo q > 'q/say \"hi\".txt' && zip -q -r Quoted.zip q", uploads_);
  ASSERT_EQ(quoted.status, 0) << quoted.out;
  struct Case {
    std::string tool;
    std::vector<std::string> args;
    std::string names;  // "|" between them, in the archive's order
  };
  const std::vector<Case> cases = {
      {"pkunzip", {"-v", "--json", "{up}/Good Upload.ZIP"}, "FILE_ID.DIZ|A.TXT"},
      {"pkunzip", {"--JSON", "-v", "{up}/Quoted.zip"}, "q|q/say \"hi\".txt"},
      {"lha", {"l", "--json", "{up}/Sub Dir.Lzh"}, "subdir/subdir2/hello.txt"},
      {"arj", {"l", "--json", "{up}/Up Load.Arj"},
       "SUB/NOTE.TXT|RUNS.BIN|SKEW.BIN|PACKED.BIN|EMPTY.TXT|TEXT.TXT|RAND.BIN"},
      {"arc", {"v", "--json", "{up}/Old Upload.arc"}, "EMPTY.TXT|PACKED.BIN|RAND.BIN|RUNS.BIN|SKEW.BIN|TEXT.TXT"},
  };
  for (const Case& c : cases) {
    const ToolResult ran = Run(c.tool, c.args, work_);
    ASSERT_EQ(ran.exit_code, 0) << c.tool << ": " << ran.output;
    const fs::path listing = sandbox_.path() / "listing.json";
    std::ofstream(listing) << ran.output;
    const ShellRun names = RunShell(
        "python3 -c 'import json,sys; print(\"|\".join(json.loads(l)[\"name\"] for l in open(sys.argv[1])), end=\"\")' " +
        ShellQuote(listing.string()));
    EXPECT_EQ(names.status, 0) << c.tool << ": " << names.out << ran.output;
    EXPECT_EQ(names.out, c.names) << c.tool << ": " << ran.output;
  }
}

// A file already where a member goes: kept without failing, kept as a failure (-n), or
// replaced (-o), by every tool alike.
TEST_F(HostPaths, ExistingFilesAreKeptOrReplacedAsAsked) {
  struct Case {
    std::string tool;
    std::vector<std::string> before_archive;  // the command word, for the old archivers
    std::string archive;
    std::string member;  // as it lands in the working folder
    int keep_as_error_code;
  };
  const std::vector<Case> cases = {
      {"pkunzip", {}, "{up}/Good Upload.ZIP", "FILE_ID.DIZ", 1},
      {"lha", {"e"}, "{up}/Sub Dir.Lzh", "hello.txt", 1},
      {"arj", {"e"}, "{up}/Up Load.Arj", "NOTE.TXT", 1},
      {"arc", {"e"}, "{up}/Old Upload.arc", "TEXT.TXT", 1},
  };
  struct Switch {
    std::vector<std::string> words;
    bool replaced;
    bool fails;
  };
  const std::vector<Switch> switches = {{{}, false, false}, {{"-n"}, false, true}, {{"-o"}, true, false}};
  for (const Case& c : cases) {
    for (const Switch& s : switches) {
      fs::remove_all(work_);
      fs::create_directories(work_);
      const fs::path mine = work_ / c.member;
      std::ofstream(mine) << "mine";
      std::vector<std::string> args = c.before_archive;
      args.insert(args.end(), s.words.begin(), s.words.end());
      args.push_back(c.archive);
      const ToolResult ran = Run(c.tool, args, work_);
      const std::string what = c.tool + (s.words.empty() ? "" : " " + s.words[0]);
      EXPECT_EQ(ran.exit_code, s.fails ? c.keep_as_error_code : 0) << what << ": " << ran.output;
      EXPECT_EQ(ReadHostFile(mine) == "mine", !s.replaced) << what << ": " << ran.output;
      EXPECT_EQ(Contains(ran.output, "Exists, not overwritten"), !s.replaced) << what << ": " << ran.output;
    }
  }
}

}  // namespace
}  // namespace zipnav::test
