// The interpreter run as the program runs it: "/C line" over a real temporary drive C.
#include <strings.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/headless.h"
#include "tests/support/planted.h"
#include "tests/support/run_tool.h"

namespace zipnav::test {
namespace {

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_ = "C=" + drive_.path().string();
    fs::create_directory(drive_.path() / "BIN");
    fs::create_symlink("/bin/cat", drive_.path() / "BIN" / "CAT.EXE");
    fs::create_symlink("/bin/false", drive_.path() / "BIN" / "FALSE.COM");
    Script("BIN/ARGS.COM", "#!/bin/sh\necho \"[$*]\"\n");
  }
  void Script(const fs::path& at, const std::string& text) {
    fs::path path = drive_.Write(at, text);
    fs::permissions(path, fs::perms::owner_all);
  }
  ToolResult Command(const std::string& line, std::vector<std::string> env = {}) {
    // Split as the DOS machine splits a parameter text; the raw text goes along.
    std::vector<std::string> args;
    std::string params = "/C " + line;
    for (size_t i = 0; i < params.size();) {
      size_t end = params.find_first_of(" \t", i);
      if (end == std::string::npos) end = params.size();
      if (end > i) args.push_back(params.substr(i, end - i));
      i = end + 1;
    }
    env.push_back("ZIPNAV_PARAMS=" + params);
    return RunTool("command", args, drive_.path(), drives_, env);
  }
  bool Exists(const fs::path& relative) { return fs::exists(drive_.path() / relative); }

  TempDir drive_;
  std::string drives_;
};

TEST_F(CommandTest, EraseAndDelRemoveFilesByNameAndWildcard) {
  drive_.Write("FILE_ID.DIZ", "work file");
  drive_.Write("DOCS/A.BAK", "a");
  drive_.Write("DOCS/B.BAK", "b");
  drive_.Write("DOCS/KEEP.TXT", "keep");
  ToolResult erase = Command("erase c:\\file_id.diz > nul");
  EXPECT_EQ(erase.exit_code, 0) << erase.output;
  EXPECT_EQ(erase.output, "");
  EXPECT_FALSE(Exists("FILE_ID.DIZ"));

  ToolResult del = Command("DEL C:\\DOCS\\*.BAK");
  EXPECT_EQ(del.exit_code, 0) << del.output;
  EXPECT_EQ(TreeOf(drive_.path() / "DOCS"), std::vector<std::string>{"KEEP.TXT"});
}

TEST_F(CommandTest, EraseReportsWhatItCannotDo) {
  drive_.Write("RO.TXT", "read-only");
  fs::permissions(drive_.path() / "RO.TXT", fs::perms::owner_read);
  struct Case {
    std::string line, message;
  };
  const Case cases[] = {
      {"erase C:\\NOSUCH.TXT", "File not found"},
      {"del C:\\RO.TXT", "Access denied"},
      {"del", "Required parameter missing"},
      {"del /Q C:\\RO.TXT", "Invalid switch"},
  };
  for (const Case& c : cases) {
    ToolResult result = Command(c.line);
    EXPECT_NE(result.exit_code, 0) << c.line;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << c.line << ": " << result.output;
  }
  EXPECT_TRUE(Exists("RO.TXT"));
}

TEST_F(CommandTest, RunsAProgramWithItsParametersAndRedirections) {
  ToolResult args = Command("C:\\BIN\\ARGS.COM -t  C:\\X.ZIP");
  EXPECT_EQ(args.exit_code, 0);
  EXPECT_EQ(args.output, "[-t C:\\X.ZIP]\n");

  // Output to a file, with and without blanks, then appended to.
  EXPECT_EQ(Command("C:\\BIN\\ARGS.COM one> c:\\out.txt ").exit_code, 0);
  EXPECT_EQ(Command("C:\\BIN\\ARGS.COM two >>C:\\OUT.TXT").exit_code, 0);
  EXPECT_EQ(ReadHostFile(drive_.path() / "OUT.TXT"), "[one]\n[two]\n");

  // Input from a file, output to the null device.
  drive_.Write("VEXOR.COM", "comment text\n");
  EXPECT_EQ(Command("C:\\BIN\\CAT.EXE<c:\\vexor.com>C:\\COPY.TXT").exit_code, 0);
  EXPECT_EQ(ReadHostFile(drive_.path() / "COPY.TXT"), "comment text\n");
  ToolResult quiet = Command("C:\\BIN\\CAT.EXE < c:\\vexor.com > nul");
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.output, "");
  EXPECT_FALSE(Exists("NUL"));
}

TEST_F(CommandTest, FindsProgramsAsDosDoes) {
  // No extension: .COM then .EXE; a bare name in the current directory, then along PATH.
  EXPECT_EQ(Command("C:\\BIN\\ARGS x").output, "[x]\n");
  EXPECT_EQ(Command("ARGS y", {"ZIPNAV_PATH=C:\\DOS;C:\\BIN"}).output, "[y]\n");
  // The program's exit code comes back.
  EXPECT_EQ(Command("C:\\BIN\\FALSE").exit_code, 1);
}

TEST_F(CommandTest, SaysBadCommandOrFileName) {
  drive_.Write("README.TXT", "not a program");
  drive_.Write("GAME.EXE", "MZ\x90\x00 a DOS executable");
  for (const char* line : {"C:\\NOSUCH.EXE", "NOSUCH", "C:\\README.TXT", "C:\\BIN"}) {
    ToolResult result = Command(line);
    EXPECT_NE(result.exit_code, 0) << line;
    EXPECT_EQ(result.output, "Bad command or file name\n") << line;
  }
  ToolResult dos_program = Command("C:\\GAME.EXE");
  EXPECT_NE(dos_program.exit_code, 0);
  EXPECT_NE(dos_program.output.find("Cannot run a DOS program"), std::string::npos);
}

TEST_F(CommandTest, RefusesBadRedirectionsWithoutRunning) {
  ToolResult missing_input = Command("C:\\BIN\\ARGS.COM < C:\\NOSUCH.TXT > C:\\OUT.TXT");
  EXPECT_NE(missing_input.exit_code, 0);
  EXPECT_NE(missing_input.output.find("File not found"), std::string::npos);
  EXPECT_FALSE(Exists("OUT.TXT"));

  ToolResult no_dir = Command("C:\\BIN\\ARGS.COM > C:\\NODIR\\OUT.TXT");
  EXPECT_NE(no_dir.exit_code, 0);
  EXPECT_NE(no_dir.output.find("File creation error"), std::string::npos);

  ToolResult syntax = Command("C:\\BIN\\ARGS.COM >");
  EXPECT_NE(syntax.exit_code, 0);
  EXPECT_EQ(syntax.output, "Syntax error\n");
}

// A capture into one of the program's work files never writes where something planted at the
// name leads: whatever stands there goes first, and the capture is a plain file of its own.
TEST_F(CommandTest, ACaptureIntoAWorkFileNeverWritesWhereAPlantedEntryLeads) {
  struct Target {
    const char* line_name;  // as the line names it
    const char* host_name;  // as it stands on the disk
  };
  const Target targets[] = {{"c:\\file_id.diz", "FILE_ID.DIZ"}, {"C:\\ZIPNAV.$$$", "zipnav.$$$"}};
  for (const Target& target : targets) {
    for (const PlantedKind& planted : kPlantedKinds) {
      for (const char* redirect : {">", ">>"}) {
        Outside outside;
        const auto before = outside.Tree();
        const fs::path at = drive_.path() / target.host_name;
        outside.Plant(planted.kind, at);
        const std::string line = std::string("C:\\BIN\\ARGS.COM hello ") + redirect + " " + target.line_name;
        const ToolResult result = Command(line);
        const std::string what = line + " over " + planted.what;
        EXPECT_EQ(result.exit_code, 0) << what << ": " << result.output;
        EXPECT_EQ(outside.Tree(), before) << what;
        std::vector<fs::path> answering;
        for (const auto& entry : fs::directory_iterator(drive_.path()))
          if (strcasecmp(entry.path().filename().c_str(), target.host_name) == 0)
            answering.push_back(entry.path());
        ASSERT_EQ(answering.size(), 1u) << what;
        const fs::path written = answering.front();
        EXPECT_TRUE(IsOwnPlainFile(written)) << what;
        EXPECT_EQ(ReadHostFile(written), "[hello]\n") << what;
        fs::remove_all(written);
      }
    }
  }
}

// Appending to the work file a plain file stands at keeps what it holds; a capture anywhere
// else follows a link as a shell's redirection does.
TEST_F(CommandTest, OtherRedirectionsAreAShells) {
  drive_.Write("FILE_ID.DIZ", "first line\n");
  EXPECT_EQ(Command("C:\\BIN\\ARGS.COM more >> c:\\file_id.diz").exit_code, 0);
  EXPECT_EQ(ReadHostFile(drive_.path() / "FILE_ID.DIZ"), "first line\n[more]\n");
  Outside outside;
  fs::create_symlink(outside.path() / "victim.txt", drive_.path() / "OUT.TXT");
  EXPECT_EQ(Command("C:\\BIN\\ARGS.COM mine > C:\\OUT.TXT").exit_code, 0);
  EXPECT_EQ(ReadHostFile(outside.path() / "victim.txt"), "[mine]\n");
}

TEST_F(CommandTest, WithoutSlashCItPrintsUsage) {
  ToolResult bare = RunTool("command", {}, drive_.path(), drives_);
  EXPECT_NE(bare.exit_code, 0);
  EXPECT_NE(bare.output.find("Usage"), std::string::npos);
  ToolResult help = RunTool("command", {"-h"}, drive_.path(), drives_);
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.output.find("Usage"), std::string::npos);
  // From a shell, without the machine's raw text, the words are joined again.
  ToolResult shell = RunTool("command", {"/c", "C:\\BIN\\ARGS.COM", "a"}, drive_.path(), drives_);
  EXPECT_EQ(shell.output, "[a]\n");
}

TEST_F(CommandTest, AUsageWordInTheLineIsTheProgramsOwn) {
  for (const char* word : {"/?", "-h", "--help"}) {
    ToolResult ran = Command(std::string("C:\\BIN\\ARGS.COM ") + word);
    EXPECT_EQ(ran.exit_code, 0) << word;
    EXPECT_EQ(ran.output, "[" + std::string(word) + "]\n") << word;
  }
}

// The tools are one program: named as a tool, it is that tool, and the interpreter runs a
// line's tool of the same program in its own process, with the arguments, directory and
// redirections it would have started it with.
TEST_F(CommandTest, TheToolsProgramIsTheToolItsNameSays) {
  fs::create_symlink(fs::path(ZIPNAV_BIN_DIR) / "zipnav-tools", drive_.path() / "BIN" / "DELTREE.EXE");
  drive_.Write("OLD/A.TXT", "a");
  ToolResult tool = Command("C:\\BIN\\DELTREE.EXE /Y OLD > C:\\OUT.TXT");
  EXPECT_EQ(tool.exit_code, 0) << tool.output;
  EXPECT_FALSE(Exists("OLD"));
  EXPECT_TRUE(Exists("OUT.TXT"));
  EXPECT_TRUE(Exists("BIN/DELTREE.EXE"));

  ToolResult nameless = RunTool("zipnav-tools", {"/?"}, drive_.path(), drives_);
  EXPECT_EQ(nameless.exit_code, 2);
  EXPECT_NE(nameless.output.find("which names none of its tools"), std::string::npos) << nameless.output;
}

}  // namespace
}  // namespace zipnav::test
