#include <gtest/gtest.h>

#include <fstream>

#include "tests/dos/dos_fixture.h"

namespace zipnav::dos::test {
namespace {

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
    fs::create_symlink(DOS_PROBE, c_.path() / "DOS/PROBE.EXE");
    fs::create_symlink(DOS_PROBE, c_.path() / "TOOLS/PROBE.COM");
    c_.Write("TOOLS/PROBE.EXE", "MZ\x90\x00 a DOS program");
    fs::create_symlink(DOS_PROBE, c_.path() / "TOOLS/Only Exe.exe");
    c_.Write("TOOLS/TEXT.COM", "not a program");
    fs::create_symlink(c_.path() / "nowhere", c_.path() / "TOOLS/DANGLE.EXE");
  }

  std::map<std::string, std::string> Report() const {
    std::map<std::string, std::string> values;
    std::ifstream in(report_);
    for (std::string line; std::getline(in, line);) {
      auto eq = line.find('=');
      values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
  }

  TempDir c_, d_, out_;
  fs::path report_;
  ScopedEnv env_;
  Machine machine_;
};

TEST_F(DosExecTest, ChildSeesTheSameMachine) {
  ASSERT_EQ(machine_.ChangeDir("D:\\WORK"), Status::kOk);
  ASSERT_EQ(machine_.ChangeDir("C:\\FILES"), Status::kOk);
  int code = -1;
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
  std::string names;
  for (const auto& name : Listing(machine_, "c:*.*")) names += name + " ";
  EXPECT_EQ(report["c:*.*"], names);
  EXPECT_NE(names.find("LONGNA~1.ZIP"), std::string::npos);
}

TEST_F(DosExecTest, ChildStartsInTheCurrentDirectoryOfAnotherDrive) {
  ASSERT_EQ(machine_.ChangeDir("D:\\WORK"), Status::kOk);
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
  ScopedEnv exit_code(EnvValues{{"DOS_PROBE_EXIT", "7"}});
  int code = -1;
  ASSERT_EQ(machine_.Exec("C:\\DOS\\PROBE.EXE", "", &code), Status::kOk);
  EXPECT_EQ(code, 7);
}

}  // namespace
}  // namespace zipnav::dos::test
