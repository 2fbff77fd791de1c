// Faults while the tools write: pkzip killed at each stage of an update, and every writing
// tool on a full disk. The original is always left byte for byte, with a clear message.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <set>

#include "tests/hostile/guarded_run.h"
#include "tests/support/headless.h"
#include "tests/support/shell.h"
#include "tests/support/small_disk.h"

namespace zipnav::test {
namespace {

std::string Noise(size_t size, unsigned seed) {
  std::mt19937_64 random(seed);
  std::string bytes(size, '\0');
  for (size_t i = 0; i + 8 <= size; i += 8) {
    const uint64_t word = random();
    std::memcpy(&bytes[i], &word, 8);
  }
  return bytes;
}

bool UnzipTests(const fs::path& zip) {
  return std::system(("unzip -tqq '" + zip.string() + "' >/dev/null 2>&1").c_str()) == 0;
}

// pkzip run under strace, which kills it with SIGKILL on entry to the nth call of a system
// call, before the call is made: each stage of an update is hit exactly.
struct Stage {
  const char* name;
  const char* inject;  // strace's -e inject= argument without the action
  bool original_kept;  // false once the new archive is in place
};

int KilledAt(const fs::path& dir, const Stage& stage, const char* file = "B.BIN") {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("ZIPNAV_DRIVES", ("C=" + dir.string()).c_str(), 1);
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    const std::string inject = std::string(stage.inject) + ":signal=SIGKILL:error=EINTR";
    const std::string pkzip = std::string(ZIPNAV_BIN_DIR) + "/pkzip";
    execlp("strace", "strace", "-qq", "-o", "/dev/null", "-e", ("inject=" + inject).c_str(),
           pkzip.c_str(), "ARC.ZIP", file, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(Faults, PkzipKilledAtEachStageOfAnUpdateLeavesTheOriginal) {
  if (std::system("strace -qq -o /dev/null true 2>/dev/null") != 0)
    GTEST_SKIP() << "strace cannot trace here";
  TempDir c;
  c.Write("A.TXT", "the first member");
  c.Write("B.BIN", Noise(3 << 20, 1));
  ASSERT_EQ(RunTool("pkzip", {"ARC.ZIP", "A.TXT"}, c.path(), c.path()).status, 0);
  const fs::path archive = c.path() / "ARC.ZIP";
  const std::string original = ReadHostFile(archive);

  const Stage stages[] = {
      {"making the work link", "link", true},
      {"writing the new archive", "write:when=300", true},
      {"putting libzip's file in place", "rename:when=1", true},
      {"syncing the new archive", "fsync:when=1", true},
      {"renaming it over the original", "rename:when=2", true},
      {"syncing the directory", "fsync:when=2", false},
  };
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.name);
    const int status = KilledAt(c.path(), stage);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "not killed: " << status;
    EXPECT_EQ(ReadHostFile(archive) == original, stage.original_kept);
    EXPECT_TRUE(UnzipTests(archive));
    if (!stage.original_kept) {
      EXPECT_EQ(std::system(("unzip -Z1 '" + archive.string() + "' | grep -qx B.BIN").c_str()), 0);
    }
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << original;
  }
  // Whatever the kills left beside it, the next update works and clears it away.
  ASSERT_EQ(RunTool("pkzip", {"ARC.ZIP", "B.BIN"}, c.path(), c.path()).status, 0);
  EXPECT_TRUE(UnzipTests(archive));
  for (const auto& entry : fs::directory_iterator(c.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".ARC.ZIP.pk")) << entry.path();
}

// A small file goes into the archive itself: killed before each write, sync and the cut,
// the archive reads as the old one (perhaps with bytes after it) or as the new one.
TEST(Faults, PkzipKilledAtEachStageOfASaveInPlaceLeavesTheOldOrTheNewArchive) {
  if (std::system("strace -qq -o /dev/null true 2>/dev/null") != 0)
    GTEST_SKIP() << "strace cannot trace here";
  TempDir c;
  c.Write("A.TXT", Noise(5000, 2));
  c.Write("C.TXT", "the small new member");
  ASSERT_EQ(RunTool("pkzip", {"ARC.ZIP", "A.TXT"}, c.path(), c.path()).status, 0);
  const fs::path archive = c.path() / "ARC.ZIP";
  const std::string original = ReadHostFile(archive);
  const auto names = [&] {
    return RunShell("unzip -Z1 '" + archive.string() + "'", c.path()).out;
  };
  const std::string old_names = names();

  const Stage stages[] = {
      {"writing the excerpt", "pwrite64:when=1", true},
      {"appending the new tail", "pwrite64:when=2", true},
      {"syncing it", "fdatasync:when=1", true},
      {"appending the end record", "pwrite64:when=3", true},
      {"syncing the end record", "fdatasync:when=2", false},
      {"writing the tail in its place", "pwrite64:when=4", false},
      {"syncing it there", "fdatasync:when=3", false},
      {"cutting the file after it", "ftruncate:when=1", false},
  };
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.name);
    const int status = KilledAt(c.path(), stage, "C.TXT");
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "not killed: " << status;
    EXPECT_TRUE(UnzipTests(archive));
    EXPECT_EQ(names(), stage.original_kept ? old_names : old_names + "C.TXT\n");
    if (!stage.original_kept) {
      EXPECT_EQ(RunShell("unzip -p '" + archive.string() + "' C.TXT", c.path()).out,
                "the small new member");
    }
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << original;
  }
  ASSERT_EQ(RunTool("pkzip", {"ARC.ZIP", "C.TXT"}, c.path(), c.path()).status, 0);
  EXPECT_TRUE(UnzipTests(archive));
  EXPECT_EQ(names(), old_names + "C.TXT\n");
  for (const auto& entry : fs::directory_iterator(c.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".ARC.ZIP.pk")) << entry.path();
}

// A small disk of its own (1 MiB), filled up to a few free pages.
class FullDisk {
 public:
  FullDisk() : disk_(Root(dir_)) {}
  const fs::path& root() const { return disk_.root(); }
  void Fill(size_t free_pages) { disk_.Fill(free_pages); }
  std::vector<std::string> Env() const { return disk_.Env(); }

 private:
  static fs::path Root(const TempDir& dir) {
    fs::create_directory(dir.path() / "disk");
    return dir.path() / "disk";
  }
  TempDir dir_;
  SmallDisk disk_;
};

struct Snapshot {
  std::vector<std::string> entries;
  std::map<std::string, std::string> contents;
};

Snapshot Take(const fs::path& dir) {
  Snapshot s;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string relative = entry.path().lexically_relative(dir).string();
    s.entries.push_back(relative);
    if (entry.is_regular_file()) s.contents[relative] = ReadHostFile(entry.path());
  }
  std::sort(s.entries.begin(), s.entries.end());
  return s;
}

void ExpectUnchanged(const Snapshot& before, const fs::path& dir) {
  Snapshot after = Take(dir);
  EXPECT_EQ(after.entries, before.entries) << "entries were left or lost";
  EXPECT_EQ(after.contents, before.contents) << "a file changed";
}

// The big, incompressible file every tool is asked to write somewhere on the full disk.
struct Elsewhere {
  TempDir d;
  Elsewhere() {
    d.Write("BIG.BIN", Noise(2 << 20, 7));
    d.Write("SMALL.TXT", "small");
  }
  // Drive C on the full disk, drive D here.
  std::vector<std::string> Env(const FullDisk& disk) const {
    std::vector<std::string> env = disk.Env();
    env.push_back("ZIPNAV_DRIVES=C=" + disk.root().string() + ";D=" + d.path().string());
    return env;
  }
};

TEST(FullDisk, PkzipFailsClearlyAndKeepsTheArchive) {
  FullDisk disk;
  Elsewhere d;
  const std::vector<std::string> env = d.Env(disk);
  ASSERT_EQ(RunTool("pkzip", {"C:\\ARC.ZIP", "D:\\SMALL.TXT"}, disk.root(), disk.root(), env).status, 0);
  disk.Fill(4);
  const Snapshot before = Take(disk.root());
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"C:\\ARC.ZIP", "D:\\BIG.BIN"}, {"-ex", "C:\\ARC.ZIP", "D:\\BIG.BIN"},
           {"C:\\NEW.ZIP", "D:\\BIG.BIN"}}) {
    Guarded run = RunTool("pkzip", args, disk.root(), disk.root(), env);
    ASSERT_TRUE(run.Clean()) << run.out;
    EXPECT_EQ(run.status, dos::kExitNoSpace) << run.out;
    EXPECT_TRUE(run.Says("Not enough disk space")) << run.out;
    ExpectUnchanged(before, disk.root());
  }
  EXPECT_TRUE(UnzipTests(disk.root() / "ARC.ZIP"));
}

// A description saved into the archive itself: the new tail does not fit, so the archive is
// cut back to what it was and the save is refused.
TEST(FullDisk, PkzipSavingInPlaceFailsClearlyAndKeepsTheArchive) {
  FullDisk disk;
  Elsewhere d;
  const std::vector<std::string> env = d.Env(disk);
  d.d.Write("FILE_ID.DIZ", Noise(20000, 3));
  ASSERT_EQ(RunTool("pkzip", {"C:\\ARC.ZIP", "D:\\SMALL.TXT"}, disk.root(), disk.root(), env).status, 0);
  // Room for the excerpt of the archive and libzip's new one, not for the tail after that
  // (20 KB twice over: appended past the place it takes in the end).
  disk.Fill(8);
  const Snapshot before = Take(disk.root());
  Guarded run = RunTool("pkzip", {"C:\\ARC.ZIP", "D:\\FILE_ID.DIZ"}, disk.root(), disk.root(), env);
  ASSERT_TRUE(run.Clean()) << run.out;
  EXPECT_EQ(run.status, dos::kExitNoSpace) << run.out;
  EXPECT_TRUE(run.Says("Not enough disk space")) << run.out;
  ExpectUnchanged(before, disk.root());
  EXPECT_TRUE(UnzipTests(disk.root() / "ARC.ZIP"));
}

TEST(FullDisk, PkunzipFailsClearlyAndLeavesNoHalfFile) {
  FullDisk disk;
  Elsewhere d;
  // Many small members: their bytes fit the free space, the pages they need do not.
  TempDir src;
  for (int i = 0; i < 40; ++i) src.Write("M" + std::to_string(i) + ".TXT", "member " + std::to_string(i));
  ASSERT_EQ(std::system(("cd '" + src.path().string() + "' && zip -q '" +
                         (d.d.path() / "MANY.ZIP").string() + "' *.TXT").c_str()), 0);
  fs::create_directory(disk.root() / "OUT");
  disk.Fill(8);
  const std::vector<std::string> env = d.Env(disk);
  Guarded run = RunTool("pkunzip", {"D:\\MANY.ZIP", "C:\\OUT\\"}, disk.root(), disk.root(), env);
  ASSERT_TRUE(run.Clean()) << run.out;
  EXPECT_EQ(run.status, dos::kExitNoSpace) << run.out;
  EXPECT_TRUE(run.Says("(Not enough disk space)")) << run.out;
  size_t whole = 0;
  for (const auto& entry : fs::directory_iterator(disk.root() / "OUT")) {
    const std::string name = entry.path().filename();
    ASSERT_FALSE(name.starts_with(".")) << "a work file was left: " << name;
    EXPECT_EQ(ReadHostFile(entry.path()), "member " + name.substr(1, name.size() - 5)) << name;
    ++whole;
  }
  EXPECT_LT(whole, 40u);
  EXPECT_TRUE(UnzipTests(d.d.path() / "MANY.ZIP"));
}

TEST(FullDisk, PkzipfixFailsClearlyAndLeavesNoRepairedArchive) {
  FullDisk disk;
  Elsewhere d;
  std::vector<std::string> env = d.Env(disk);
  ASSERT_EQ(RunTool("pkzip", {"D:\\BIG.ZIP", "D:\\BIG.BIN"}, d.d.path(), d.d.path(), env).status, 0);
  fs::create_directory(disk.root() / "DOS");
  disk.Fill(4);
  const Snapshot before = Take(disk.root());
  env.push_back("ZIPNAV_PROGRAM=C:\\DOS\\PKZIPFIX.EXE");
  Guarded run = RunTool("pkzipfix", {"D:\\BIG.ZIP"}, disk.root(), disk.root(), env);
  ASSERT_TRUE(run.Clean()) << run.out;
  EXPECT_EQ(run.status, dos::kExitNoSpace) << run.out;
  EXPECT_TRUE(run.Says("Not enough disk space for C:\\DOS\\PKFIXED.ZIP")) << run.out;
  ExpectUnchanged(before, disk.root());
}

TEST(FullDisk, LhaFailsClearlyAndLeavesNoHalfFile) {
  const fs::path made = fs::path(ZIPNAV_FIXTURES_DIR) / "lzh_made";
  std::set<std::string> sources;
  for (const char* name : {"README.TXT", "DATA.BIN", "SUB/NOTE.TXT"})
    sources.insert(ReadHostFile(made / "source" / name));
  for (const auto& [fixture, free_pages] : {std::pair{"lha213_lh5_long.lzh", 2}, {"lh5_level1.lzh", 8}}) {
    SCOPED_TRACE(fixture);
    FullDisk disk;
    Elsewhere d;
    const bool own = std::string(fixture).starts_with("lh5");
    fs::copy_file(own ? made / fixture : fs::path(ZIPNAV_FIXTURES_DIR) / "lzh" / fixture,
                  d.d.path() / "ARC.LZH");
    // The long one is refused for its size; the other fits by bytes, not by pages.
    disk.Fill(free_pages);
    Guarded run = RunTool("lha", {"x", "D:\\ARC.LZH", "C:\\"}, disk.root(), disk.root(), d.Env(disk));
    ASSERT_TRUE(run.Clean()) << run.out;
    EXPECT_EQ(run.status, dos::kExitNoSpace) << run.out;
    EXPECT_TRUE(run.Says("Not enough disk space")) << run.out;
    for (const auto& entry : fs::recursive_directory_iterator(disk.root())) {
      if (!entry.is_regular_file()) continue;
      EXPECT_TRUE(own && sources.count(ReadHostFile(entry.path()))) << entry.path() << " is not whole";
    }
  }
}

// Many small members: their bytes fit the free space, the pages they need do not.
TEST(FullDisk, ArjAndArcSayWhyAWriteFailed) {
  for (const char* tool : {"arj", "arc"}) {
    SCOPED_TRACE(tool);
    if (std::system((std::string("command -v ") + tool + " > /dev/null").c_str()) != 0) continue;
    FullDisk disk;
    Elsewhere d;
    TempDir src;
    for (int i = 0; i < 40; ++i) src.Write("M" + std::to_string(i) + ".TXT", "member " + std::to_string(i));
    const std::string archive = (d.d.path() / (std::string("MANY.") + tool)).string();
    ASSERT_EQ(std::system(("cd '" + src.path().string() + "' && " + tool + (std::string(tool) == "arj" ? " a -y '" : " a '") +
                           archive + "' '*.TXT' > /dev/null 2>&1").c_str()), 0);
    fs::create_directory(disk.root() / "OUT");
    disk.Fill(8);
    Guarded run = RunTool(tool, {"x", std::string("D:\\MANY.") + tool, "C:\\OUT\\"}, disk.root(), disk.root(),
                          d.Env(disk));
    ASSERT_TRUE(run.Clean()) << run.out;
    EXPECT_NE(run.status, 0) << run.out;
    EXPECT_TRUE(run.Says("write error: Not enough disk space")) << run.out;
  }
}

TEST(FullDisk, MoveAcrossDisksFailsClearlyAndKeepsTheSource) {
  FullDisk disk;
  Elsewhere d;
  disk.Fill(4);
  const Snapshot before = Take(disk.root());
  const std::string big = ReadHostFile(d.d.path() / "BIG.BIN");
  Guarded run = RunTool("move", {"D:\\BIG.BIN", "C:\\"}, disk.root(), disk.root(), d.Env(disk));
  ASSERT_TRUE(run.Clean()) << run.out;
  EXPECT_NE(run.status, 0) << run.out;
  EXPECT_TRUE(run.Says("[Not enough disk space]")) << run.out;
  ExpectUnchanged(before, disk.root());
  EXPECT_EQ(ReadHostFile(d.d.path() / "BIG.BIN"), big) << "the source was lost";
}

}  // namespace
}  // namespace zipnav::test
