// MOVE and DELTREE over real temporary drives, with links pointing out of the tree.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/headless.h"
#include "tests/support/run_tool.h"

namespace zipnav::test {
namespace {

using Entries = std::vector<std::string>;

class FileToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_c_ = sandbox_.path() / "C";
    outside_ = sandbox_.path() / "outside";
    fs::create_directories(drive_c_);
    fs::create_directories(outside_);
    std::ofstream(outside_ / "KEEP.TXT") << "keep";
    drives_ = "C=" + drive_c_.string();
  }
  fs::path Write(const fs::path& relative, const std::string& text) {
    fs::create_directories((drive_c_ / relative).parent_path());
    std::ofstream(drive_c_ / relative) << text;
    return drive_c_ / relative;
  }
  ToolResult Tool(const std::string& tool, const std::vector<std::string>& args) {
    return RunTool(tool, args, drive_c_, drives_);
  }
  // A second drive on another host file system, when there is one.
  bool MapOtherFileSystem() {
    struct stat here {}, there {};
    if (stat("/dev/shm", &there) != 0 || stat(drive_c_.c_str(), &here) != 0 ||
        here.st_dev == there.st_dev)
      return false;
    other_ = fs::path("/dev/shm") / ("zipnav-move-" + std::to_string(getpid()));
    fs::create_directories(other_);
    drives_ += ";D=" + other_.string();
    return true;
  }
  void TearDown() override {
    if (!other_.empty()) fs::remove_all(other_);
  }

  TempDir sandbox_;
  fs::path drive_c_, outside_, other_;
  std::string drives_;
};

TEST_F(FileToolTest, MoveIntoADirectoryOrToANewName) {
  Write("FILES/ARC.ZIP", "archive");
  Write("DOCS/TREE/A.TXT", "a");
  fs::create_directory(drive_c_ / "KEEP");
  EXPECT_EQ(Tool("move", {"/Y", "C:\\FILES\\ARC.ZIP", "C:\\KEEP"}).exit_code, 0);
  EXPECT_EQ(ReadHostFile(drive_c_ / "KEEP/ARC.ZIP"), "archive");
  EXPECT_FALSE(fs::exists(drive_c_ / "FILES/ARC.ZIP"));

  EXPECT_EQ(Tool("move", {"/Y", "C:\\KEEP\\ARC.ZIP", "C:\\KEEP\\NEW.ZIP"}).exit_code, 0);
  EXPECT_EQ(TreeOf(drive_c_ / "KEEP"), Entries{"NEW.ZIP"});

  // A whole directory, into a directory given with a trailing backslash.
  EXPECT_EQ(Tool("move", {"/Y", "C:\\DOCS", "C:\\KEEP\\"}).exit_code, 0);
  EXPECT_EQ(TreeOf(drive_c_ / "KEEP"),
            (Entries{"DOCS", "DOCS/TREE", "DOCS/TREE/A.TXT", "NEW.ZIP"}));

  // Wildcards move every matching file.
  Write("IN/A.DIZ", "a");
  Write("IN/B.DIZ", "b");
  Write("IN/C.TXT", "c");
  EXPECT_EQ(Tool("move", {"/Y", "C:\\IN\\*.DIZ", "C:\\KEEP"}).exit_code, 0);
  EXPECT_EQ(TreeOf(drive_c_ / "IN"), Entries{"C.TXT"});
  EXPECT_TRUE(fs::exists(drive_c_ / "KEEP/A.DIZ") && fs::exists(drive_c_ / "KEEP/B.DIZ"));
}

TEST_F(FileToolTest, MoveNamesWhereTheFileWentInDosForm) {
  // Typed with a slash and in lower case, from the current directory C:\.
  struct Case {
    std::string source, shown;
  };
  const Case cases[] = {{"other/o.txt", "C:\\OTHER\\O.TXT => C:\\SUB\\O.TXT [ok]"},
                        {"c:\\other\\p.txt", "C:\\OTHER\\P.TXT => C:\\SUB\\P.TXT [ok]"}};
  fs::create_directory(drive_c_ / "SUB");
  for (const Case& c : cases) {
    Write("OTHER/" + c.shown.substr(9, 5), "moved");
    const ToolResult moved = Tool("move", {c.source, "sub"});
    EXPECT_EQ(moved.exit_code, 0) << moved.output;
    EXPECT_EQ(moved.output, c.shown + "\n") << c.source;
  }
  EXPECT_EQ(TreeOf(drive_c_ / "SUB"), (Entries{"O.TXT", "P.TXT"}));
}

TEST_F(FileToolTest, MoveReplacesAFileOnlyWithSlashY) {
  Write("DOS/PKFIXED.ZIP", "repaired");
  Write("FILES/ARC.ZIP", "damaged");
  ToolResult refused = Tool("move", {"C:\\DOS\\PKFIXED.ZIP", "C:\\FILES\\ARC.ZIP"});
  EXPECT_NE(refused.exit_code, 0);
  EXPECT_EQ(ReadHostFile(drive_c_ / "FILES/ARC.ZIP"), "damaged");
  // The repair step's own line.
  EXPECT_EQ(Tool("move", {"/y", "c:\\dos\\pkfixed.zip", "C:\\FILES\\ARC.ZIP"}).exit_code, 0);
  EXPECT_EQ(ReadHostFile(drive_c_ / "FILES/ARC.ZIP"), "repaired");
  EXPECT_FALSE(fs::exists(drive_c_ / "DOS/PKFIXED.ZIP"));
}

TEST_F(FileToolTest, MoveRefusesWhatWouldLoseOrBreakSomething) {
  Write("A/B/F.TXT", "f");
  Write("D/F.TXT", "other");
  fs::create_directory(drive_c_ / "T");
  fs::create_directory_symlink(outside_, drive_c_ / "T" / "OUT");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"/Y", "C:\\", "C:\\T"}, "root"},
      {{"/Y", "C:\\A", "C:\\A\\B"}, "into itself"},
      {{"/Y", "C:\\A\\B", "C:\\D\\F.TXT"}, "already exists"},  // a directory over a file
      {{"/Y", "C:\\D\\F.TXT", "C:\\T\\OUT"}, "link"},           // never followed
      {{"/Y", "C:\\D\\F.TXT", "C:\\D\\F.TXT"}, "same file"},
      {{"/Y", "C:\\NOSUCH.TXT", "C:\\T"}, "not found"},
      {{"/Y", "C:\\D\\F.TXT", "C:\\NODIR\\"}, "not found"},
      {{"/Y", "C:\\D\\F.TXT"}, "Usage"},
  };
  for (const Case& c : cases) {
    ToolResult result = Tool("move", c.args);
    EXPECT_NE(result.exit_code, 0) << c.args.back();
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
  }
  EXPECT_EQ(TreeOf(drive_c_), (Entries{"A", "A/B", "A/B/F.TXT", "D", "D/F.TXT", "T", "T/OUT"}));
  EXPECT_EQ(TreeOf(outside_), Entries{"KEEP.TXT"});
}

TEST_F(FileToolTest, MoveAcrossFileSystemsCopiesLinksAsLinks) {
  if (!MapOtherFileSystem()) GTEST_SKIP() << "no second host file system";
  Write("TREE/SUB/A.TXT", "a");
  fs::create_directory_symlink(outside_, drive_c_ / "TREE" / "OUT");
  fs::last_write_time(drive_c_ / "TREE/SUB/A.TXT", fs::file_time_type(std::chrono::hours(200000)));
  auto when = fs::last_write_time(drive_c_ / "TREE/SUB/A.TXT");
  ToolResult result = Tool("move", {"/Y", "C:\\TREE", "D:\\"});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_FALSE(fs::exists(drive_c_ / "TREE"));
  EXPECT_EQ(TreeOf(other_), (Entries{"TREE", "TREE/OUT", "TREE/SUB", "TREE/SUB/A.TXT"}));
  EXPECT_TRUE(fs::is_symlink(other_ / "TREE/OUT"));
  EXPECT_EQ(fs::last_write_time(other_ / "TREE/SUB/A.TXT"), when);
  EXPECT_EQ(TreeOf(outside_), Entries{"KEEP.TXT"});
}

// The copy across file systems is hidden and named after its writer: what a killed move left
// is removed by the next move to the same target, a user's file of a like name is not.
TEST_F(FileToolTest, MoveAcrossFileSystemsRemovesTheCopyAKilledMoveLeft) {
  if (!MapOtherFileSystem()) GTEST_SKIP() << "no second host file system";
  Write("COPY.BIN", "the new archive");
  for (const char* name : {".A.ZIP.~mv7ffffff0", ".A.ZIP.~mvnotes"})
    std::ofstream(other_ / name) << "left";
  ToolResult result = Tool("move", {"/Y", "C:\\COPY.BIN", "D:\\A.ZIP"});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(ReadHostFile(other_ / "A.ZIP"), "the new archive");
  EXPECT_EQ(TreeOf(other_), (Entries{".A.ZIP.~mvnotes", "A.ZIP"}));
}

TEST_F(FileToolTest, DeltreeRemovesFilesTreesAndWildcards) {
  Write("ZIPNAV.TMP/A.TXT", "a");
  Write("ZIPNAV.TMP/SUB/B.TXT", "b");
  fs::permissions(Write("ZIPNAV.TMP/RO.TXT", "r"), fs::perms::owner_read);
  EXPECT_EQ(Tool("deltree", {"/y", "c:\\zipnav.tmp"}).exit_code, 0);
  EXPECT_FALSE(fs::exists(drive_c_ / "ZIPNAV.TMP"));

  Write("FILES/ONE.LZH", "1");
  EXPECT_EQ(Tool("deltree", {"/Y", "C:\\FILES\\ONE.LZH"}).exit_code, 0);
  EXPECT_TRUE(fs::is_empty(drive_c_ / "FILES"));

  Write("W/A.BAK", "a");
  Write("W/B.BAK/IN.TXT", "dir with an extension");
  Write("W/KEEP.TXT", "k");
  Write("W/.HIDDEN.BAK", "h");  // whatever its attributes, as DOS DELTREE does
  EXPECT_EQ(Tool("deltree", {"/Y", "C:\\W\\*.BAK"}).exit_code, 0);
  EXPECT_EQ(TreeOf(drive_c_ / "W"), Entries{"KEEP.TXT"});
}

TEST_F(FileToolTest, DeltreeRemovesLinksNeverWhatTheyPointAt) {
  Write("TREE/A.TXT", "a");
  fs::create_directory_symlink(outside_, drive_c_ / "TREE" / "OUT");
  fs::create_symlink(outside_ / "KEEP.TXT", drive_c_ / "KEEP.LNK");
  fs::create_directory_symlink(outside_, drive_c_ / "DIRLINK");
  EXPECT_EQ(Tool("deltree", {"/Y", "C:\\TREE"}).exit_code, 0);
  EXPECT_EQ(Tool("deltree", {"/Y", "C:\\KEEP.LNK", "C:\\DIRLINK"}).exit_code, 0);
  EXPECT_TRUE(fs::is_empty(drive_c_));
  EXPECT_EQ(ReadHostFile(outside_ / "KEEP.TXT"), "keep");
}

TEST_F(FileToolTest, DeltreeRefusesDriveRootsAndAsksForSlashY) {
  Write("A.TXT", "a");
  // Drive D's root lies inside drive C: deleting C:\D would take it.
  fs::create_directories(drive_c_ / "D");
  drives_ += ";D=" + (drive_c_ / "D").string();
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"/Y", "C:\\"}, {"/Y", "C:\\."}, {"/Y", "D:\\"}, {"/Y", "C:\\D"}, {"C:\\A.TXT"}}) {
    ToolResult result = Tool("deltree", args);
    EXPECT_NE(result.exit_code, 0) << args.back();
  }
  EXPECT_TRUE(fs::exists(drive_c_ / "A.TXT"));
  EXPECT_TRUE(fs::exists(drive_c_ / "D"));
  ToolResult missing = Tool("deltree", {"/Y", "C:\\NOSUCH"});
  EXPECT_NE(missing.exit_code, 0);
  EXPECT_NE(missing.output.find("not found"), std::string::npos);
}

}  // namespace
}  // namespace zipnav::test
