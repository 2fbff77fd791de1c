#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/platform/dos/dos_fixture.h"
#include "tests/support/shell.h"

namespace zipnav::dos::test {
namespace {

using zipnav::test::StopsWithin;

// Two drives holding the probe under several DOS names, along with files that must be refused.
class DosExecTest : public ::testing::Test {
 protected:
  DosExecTest()
      : report_(out_.path() / "report"),
        env_(EnvValues{{"DOS_PROBE_OUT", report_.string()}, {"DOS_PROBE_EXIT", std::nullopt}}),
        machine_(DrivesConfig({{'C', c_.path()}, {'D', d_.path()}})) {
    fs::create_directories(c_.path() / "DOS");
    fs::create_directories(c_.path() / "TOOLS");
    fs::create_directories(c_.path() / "zipnav.tmp");
    fs::create_directories(d_.path() / "WORK");
    c_.Write("FILES/ARC.ZIP", "zip");
    c_.Write("FILES/Long Name.zip", "zip");
    // One host executable stands behind these names, so a test tells which was chosen by the
    // ZIPNAV_PROGRAM it reports, not by its behaviour.
    fs::create_symlink(DOS_PROBE, c_.path() / "DOS/PROBE.EXE");
    fs::create_symlink(DOS_PROBE, c_.path() / "TOOLS/PROBE.COM");
    // Shares its base name with PROBE.COM, so the lookup order shows, and begins with MZ, so
    // running it by its full name must fail.
    c_.Write("TOOLS/PROBE.EXE", "MZ\x90\x00 a DOS program");
    // The space makes this name unfit for DOS, so it is reached by its alias, ONLYEX~1.EXE.
    fs::create_symlink(DOS_PROBE, c_.path() / "TOOLS/Only Exe.exe");
    c_.Write("TOOLS/TEXT.COM", "not a program");
    fs::create_symlink(c_.path() / "nowhere", c_.path() / "TOOLS/DANGLE.EXE");
  }

  // Splits each line at its first equals sign, so a value may hold more of them. If no child ran
  // there is no file and the map is empty; a key that is missing then reads as an empty string
  // through operator[].
  std::map<std::string, std::string> Report() const {
    std::map<std::string, std::string> values;
    std::ifstream in(report_);
    for (std::string line; std::getline(in, line);) {
      auto eq = line.find('=');
      values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
  }

  // The order matters: members are built as declared, report_ takes its path from out_, env_ takes
  // its value from report_, and machine_ needs the paths of c_ and d_.
  TempDir c_, d_, out_;
  fs::path report_;
  ScopedEnv env_;
  Machine machine_;
};

TEST_F(DosExecTest, ChildSeesTheSameMachine) {
  // Each drive keeps its own current directory. Going to D first and C last leaves C current with
  // D still in \WORK, and the child must see both.
  ASSERT_EQ(machine_.ChangeDir("D:\\WORK"), Status::kOk);
  ASSERT_EQ(machine_.ChangeDir("C:\\FILES"), Status::kOk);
  int code = -1;
  // With no drive in the path the program is looked up on the current drive, C. The double space
  // separates arguments for argv but must survive unchanged in ZIPNAV_PARAMS.
  ASSERT_EQ(machine_.Exec("\\dos\\probe.exe", "c:*.*  -r /y", &code), Status::kOk);
  EXPECT_EQ(code, 0);
  auto report = Report();
  EXPECT_EQ(report["argv0"], (c_.path() / "DOS/PROBE.EXE").string());  // the link, as resolved
  EXPECT_EQ(report["argv1"], "c:*.*");
  EXPECT_EQ(report["argv2"], "-r");
  EXPECT_EQ(report["argv3"], "/y");
  EXPECT_FALSE(report.count("argv4"));
  EXPECT_EQ(report["ZIPNAV_PARAMS"], "c:*.*  -r /y");
  EXPECT_EQ(report["ZIPNAV_PROGRAM"], "C:\\DOS\\PROBE.EXE");
  EXPECT_EQ(fs::path(report["cwd"]), fs::canonical(c_.path() / "FILES"));
  EXPECT_EQ(report["drive"], "C");
  EXPECT_EQ(report["dirC"], "C:\\FILES");
  EXPECT_EQ(report["dirD"], "D:\\WORK");
  EXPECT_EQ(report["path"], "C:\\DOS");
  EXPECT_EQ(report["comspec"], "C:\\COMMAND.COM");
  EXPECT_EQ(report["version"], std::to_string(0x1606));
  EXPECT_EQ(fs::path(report["zipnav.tmp"]), c_.path() / "zipnav.tmp");
  // Builds the listing in the probe's own format, each name followed by a space, so that order and
  // aliases are compared as well as names.
  std::string names;
  for (const auto& name : Listing(machine_, "c:*.*")) names += name + " ";
  EXPECT_EQ(report["c:*.*"], names);
  EXPECT_NE(names.find("LONGNA~1.ZIP"), std::string::npos);
}

TEST_F(DosExecTest, ChildStartsInTheCurrentDirectoryOfAnotherDrive) {
  ASSERT_EQ(machine_.ChangeDir("D:\\WORK"), Status::kOk);
  // The program is on C while D is current: the child must start where the caller is, not where
  // the program lies. The null pointer means the exit code is not wanted.
  ASSERT_EQ(machine_.Exec("C:\\DOS\\PROBE.EXE", "", nullptr), Status::kOk);
  auto first = Report();
  EXPECT_EQ(first["drive"], "D");
  EXPECT_EQ(first["dirC"], "C:\\");
  EXPECT_EQ(first["dirD"], "D:\\WORK");
  EXPECT_EQ(fs::path(first["cwd"]), fs::canonical(d_.path() / "WORK"));
}

TEST_F(DosExecTest, ProgramLookup) {
  struct Case {
    const char* program;
    Status status;
    const char* ran;  // ZIPNAV_PROGRAM of the child, or nothing run
  } cases[] = {
      {"C:\\TOOLS\\PROBE", Status::kOk, "C:\\TOOLS\\PROBE.COM"},  // .COM before .EXE
      {"C:\\TOOLS\\ONLYEX~1", Status::kOk, "C:\\TOOLS\\ONLYEX~1.EXE"},
      {"C:\\TOOLS\\PROBE.EXE", Status::kInvalidFormat, nullptr},  // MZ: never run
      {"C:\\TOOLS\\MISSING", Status::kFileNotFound, nullptr},
      {"C:\\TOOLS\\MISSING.EXE", Status::kFileNotFound, nullptr},
      {"C:\\TOOLS", Status::kFileNotFound, nullptr},
      {"C:\\TOOLS\\DANGLE.EXE", Status::kFileNotFound, nullptr},
      {"C:\\TOOLS\\TEXT.COM", Status::kAccessDenied, nullptr},  // no host execute right
      {"Q:\\PROBE.EXE", Status::kFileNotFound, nullptr},
  };
  for (const auto& c : cases) {
    // A report left by the previous case would otherwise pass for a run of this one.
    fs::remove(report_);
    EXPECT_EQ(machine_.Exec(c.program, "", nullptr), c.status) << c.program;
    if (c.ran) {
      EXPECT_EQ(Report()["ZIPNAV_PROGRAM"], c.ran) << c.program;
    } else {
      EXPECT_FALSE(fs::exists(report_)) << c.program;
    }
  }
}

TEST_F(DosExecTest, ExitCodeComesBack) {
  // Set after the machine was built and still seen by the child. It overrides the removal in env_
  // until the test ends.
  ScopedEnv exit_code(EnvValues{{"DOS_PROBE_EXIT", "7"}});
  int code = -1;
  ASSERT_EQ(machine_.Exec("C:\\DOS\\PROBE.EXE", "", &code), Status::kOk);
  EXPECT_EQ(code, 7);
}

// A child that starts a grandchild of its own (its pid in C:\GRAND.PID), reports its
// progress when watched, and waits for the grandchild.
class WatchedExecTest : public DosExecTest {
 protected:
  WatchedExecTest() : pid_file_(EnvValues{{"GRAND_PID", (c_.path() / "GRAND.PID").string()}}) {
    c_.Write("DOS/SLOW.EXE",
             "#!/bin/sh\n"
             "sleep $SLOW_SECONDS & echo $! > \"$GRAND_PID\"\n"
             "if [ -n \"$ZIPNAV_PROGRESS_FD\" ]; then\n"
             "  echo 10 >&$ZIPNAV_PROGRESS_FD; echo 55 >&$ZIPNAV_PROGRESS_FD\n"
             "fi\n"
             "wait\n");
    fs::permissions(c_.path() / "DOS/SLOW.EXE", fs::perms::owner_all);
  }
  // The grandchild's pid once it has been written.
  pid_t Grandchild() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(c_.path() / "GRAND.PID");
      pid_t pid = 0;
      if (in >> pid && pid > 0) return pid;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }

  ScopedEnv pid_file_;
};

// Keeps the reports and asks for a stop once the latest equals stop_at. An empty stop_at equals no
// number, so such a watch never stops the child. With stop_at 55, a report of 10 lets it run on
// and 55 ends it.
struct RecordingWatch : ChildWatch {
  std::vector<int> seen;
  std::optional<int> stop_at;
  void Progress(int percent) override { seen.push_back(percent); }
  bool KeepRunning() override { return seen.empty() || seen.back() != stop_at; }
};

TEST_F(WatchedExecTest, TheWatchSeesTheReportsUntilTheChildEnds) {
  ScopedEnv quick(EnvValues{{"SLOW_SECONDS", "0.2"}});
  RecordingWatch watch;
  int code = -1;
  ASSERT_EQ(machine_.Exec("C:\\DOS\\SLOW.EXE", "", &code, &watch), Status::kOk);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(watch.stopped);
  ASSERT_FALSE(watch.seen.empty());
  // Only the last report is checked, so it does not matter whether the 10 before it arrived
  // separately.
  EXPECT_EQ(watch.seen.back(), 55);
}

TEST_F(WatchedExecTest, StoppingEndsTheChildAndEverythingItStarted) {
  ScopedEnv slow(EnvValues{{"SLOW_SECONDS", "30"}});
  RecordingWatch watch;
  watch.stop_at = 55;
  int code = -1;
  ASSERT_EQ(machine_.Exec("C:\\DOS\\SLOW.EXE", "", &code, &watch), Status::kOk);
  EXPECT_TRUE(watch.stopped);
  EXPECT_EQ(code, 128 + SIGTERM);  // ended by the stop, not after its 30 s
  const pid_t grandchild = Grandchild();
  ASSERT_GT(grandchild, 0);
  EXPECT_TRUE(StopsWithin(grandchild, std::chrono::seconds(30)));
}

// An Esc typed before the tool started is for that tool, however soon it ends: the watch is
// asked once before Exec looks whether the child has ended, and a stop then given up the
// child's work although it ended while the watch decided.
TEST_F(DosExecTest, TheWatchIsAskedOnceEvenWhenTheChildEndsAtOnce) {
  struct StopAtOnce : ChildWatch {
    int asked = 0;
    void Progress(int) override {}
    bool KeepRunning() override {
      ++asked;
      siginfo_t ended{};
      waitid(P_ALL, 0, &ended, WEXITED | WNOWAIT);  // the child has ended, not yet reaped
      return false;
    }
  } watch;
  int code = -1;
  ASSERT_EQ(machine_.Exec("C:\\DOS\\PROBE.EXE", "", &code, &watch), Status::kOk);
  EXPECT_EQ(watch.asked, 1);
  EXPECT_TRUE(watch.stopped);
}

TEST_F(WatchedExecTest, AChildEndsWhenItsParentIsKilled) {
  ScopedEnv slow(EnvValues{{"SLOW_SECONDS", "30"}});
  const pid_t parent = fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    // The program's part, without a watch: a plain Exec that waits.
    machine_.Exec("C:\\DOS\\SLOW.EXE", "");
    _exit(0);
  }
  const pid_t grandchild = Grandchild();
  ASSERT_GT(grandchild, 0);
  // The script is the sleep's parent; read before the kill, since once the script is gone the
  // sleep belongs to init.
  std::ifstream children("/proc/" + std::to_string(grandchild) + "/stat");
  std::string text;
  std::getline(children, text);
  const size_t close = text.rfind(')');
  ASSERT_NE(close, std::string::npos);
  std::istringstream fields(text.substr(close + 2));
  std::string state;
  pid_t script = 0;
  fields >> state >> script;
  ASSERT_GT(script, 1);
  kill(parent, SIGKILL);
  waitpid(parent, nullptr, 0);
  // The script dies with its parent, and its sleep has nobody left to report to.
  EXPECT_TRUE(StopsWithin(script, std::chrono::seconds(30)));
  kill(grandchild, SIGKILL);  // the sleep itself is no child of Exec's: not ours to wait for
}

// A program of the caller's own file, run in the caller's process, starts as after an exec:
// a descriptor marked close-on-exec is gone, the others stay, and a caught signal is back to
// its default while an ignored one stays ignored.
int kept_fd = -1, closed_fd = -1;
volatile sig_atomic_t caught = 0;

int AfterExecEntry(int, char**) {
  struct sigaction usr1 {}, usr2 {};
  sigaction(SIGUSR1, nullptr, &usr1);
  sigaction(SIGUSR2, nullptr, &usr2);
  int wrong = 0;
  if (fcntl(kept_fd, F_GETFD) < 0) wrong |= 1;
  if (fcntl(closed_fd, F_GETFD) >= 0) wrong |= 2;
  if (usr1.sa_handler != SIG_DFL) wrong |= 4;
  if (usr2.sa_handler != SIG_IGN) wrong |= 8;
  return wrong;
}

TEST_F(DosExecTest, AProgramRunInTheCallersProcessStartsAsAfterAnExec) {
  fs::create_symlink(fs::read_symlink("/proc/self/exe"), c_.path() / "DOS/SELF.EXE");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    kept_fd = open("/dev/null", O_RDONLY);
    closed_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    signal(SIGUSR1, [](int) { caught = 1; });
    signal(SIGUSR2, SIG_IGN);
    RunProgramsInProcess(AfterExecEntry);
    machine_.Replace("C:\\DOS\\SELF.EXE", "");
    _exit(99);  // not run at all
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a plain descriptor closed, 2: a close-on-exec one "
                                       "kept, 4: a handler kept, 8: an ignored signal caught";
}

// Started beside the caller: the same machine and exit code as Exec, while the caller goes on.
TEST_F(DosExecTest, AStartedChildRunsAsExecRunsIt) {
  ScopedEnv exit_code(EnvValues{{"DOS_PROBE_EXIT", "7"}});
  ASSERT_EQ(machine_.ChangeDir("C:\\FILES"), Status::kOk);
  std::unique_ptr<Child> child;
  // Without an extension .COM is tried first; DOS holds only PROBE.EXE, so that one runs.
  ASSERT_EQ(machine_.Start("\\dos\\probe", "c:*.*  -r", child), Status::kOk);
  ASSERT_TRUE(child);
  // The probe may have finished by now, but the code is expected only after Ended has returned
  // true.
  EXPECT_EQ(child->exit_code(), -1);
  EXPECT_TRUE(child->Ended(30'000));
  EXPECT_EQ(child->exit_code(), 7);
  auto report = Report();
  EXPECT_EQ(report["argv1"], "c:*.*");
  EXPECT_EQ(report["argv2"], "-r");
  EXPECT_EQ(report["ZIPNAV_PARAMS"], "c:*.*  -r");
  EXPECT_EQ(report["ZIPNAV_PROGRAM"], "C:\\DOS\\PROBE.EXE");
  EXPECT_EQ(fs::path(report["cwd"]), fs::canonical(c_.path() / "FILES"));
}

TEST_F(DosExecTest, WhatCannotBeStartedGivesNoChild) {
  const struct {
    const char* program;
    Status status;
  } cases[] = {
      {"C:\\DOS\\NOTHERE.EXE", Status::kFileNotFound},
      {"C:\\TOOLS\\PROBE.EXE", Status::kInvalidFormat},  // an MZ executable
      {"C:\\TOOLS\\DANGLE.EXE", Status::kFileNotFound},
      {"C:\\TOOLS\\TEXT.COM", Status::kAccessDenied},  // no execute permission
  };
  for (const auto& c : cases) {
    std::unique_ptr<Child> child;
    EXPECT_EQ(machine_.Start(c.program, "", child), c.status) << c.program;
    EXPECT_FALSE(child) << c.program;
  }
}

TEST_F(WatchedExecTest, StoppingAStartedChildEndsEverythingItStarted) {
  ScopedEnv slow(EnvValues{{"SLOW_SECONDS", "30"}});
  std::unique_ptr<Child> child;
  ASSERT_EQ(machine_.Start("C:\\DOS\\SLOW.EXE", "", child), Status::kOk);
  const pid_t grandchild = Grandchild();
  ASSERT_GT(grandchild, 0);
  EXPECT_FALSE(child->Ended(0));
  child->Stop();
  EXPECT_TRUE(child->Ended(0));
  EXPECT_EQ(child->exit_code(), 128 + SIGTERM);
  EXPECT_TRUE(StopsWithin(grandchild, std::chrono::seconds(30)));
}

TEST_F(WatchedExecTest, ADroppedChildStillRunningIsStopped) {
  ScopedEnv slow(EnvValues{{"SLOW_SECONDS", "30"}});
  pid_t grandchild = 0;
  {
    std::unique_ptr<Child> child;
    ASSERT_EQ(machine_.Start("C:\\DOS\\SLOW.EXE", "", child), Status::kOk);
    grandchild = Grandchild();
    ASSERT_GT(grandchild, 0);
  }
  EXPECT_TRUE(StopsWithin(grandchild, std::chrono::seconds(30)));
}

}  // namespace
}  // namespace zipnav::dos::test
