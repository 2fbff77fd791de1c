// The PATH search that finds the program's tools and data files: the current directory
// first, then each entry in order, in the forms DOS accepts.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "program/find_on_path.h"
#include "tests/support/session.h"

namespace zipnav::test {
namespace {

class FindOnPathTest : public ::testing::Test {
 protected:
  FindOnPathTest() {
    dos::Config config;
    config.drives['D'] = tools.path();
    config.current_dirs['C'] = "\\WORK";
    config.current_dirs['D'] = "\\BIN";
    h = std::make_unique<Headless>(config);
  }
  void Put(const fs::path& relative) { WriteFile(h->drive_c() / relative, ""); }
  std::optional<std::string> Find(const std::string& path, const std::string& name) {
    dos::Config config = h->dos->config();
    config.path = path;
    return FindOnPath(dos::Machine(config), name);
  }
  TempDir tools;
  std::unique_ptr<Headless> h;
};

TEST_F(FindOnPathTest, SearchOrderAndPathEntryForms) {
  Put("WORK/HERE.EXE");
  Put("TOOLS/HERE.EXE");
  Put("TOOLS/PKZIP.EXE");
  Put("TOOLS/UP.EXE");
  Put("TOOLS/PKZIPFIX.EXE");
  Put("UP.EXE");
  WriteFile(tools.path() / "BIN" / "DTOOL.EXE", "");
  fs::create_directories(h->drive_c() / "DIRS" / "PKZIP.EXE");
  struct Case {
    const char* name;
    std::string path, file;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {"the current directory comes first", "C:\\TOOLS", "HERE.EXE", "C:\\WORK\\HERE.EXE"},
      {"an entry without a backslash", "C:\\TOOLS", "PKZIP.EXE", "C:\\TOOLS\\PKZIP.EXE"},
      {"an entry ending in a backslash", "C:\\TOOLS\\", "PKZIP.EXE", "C:\\TOOLS\\PKZIP.EXE"},
      {"a bare drive is its current directory", "D:", "DTOOL.EXE", "D:\\BIN\\DTOOL.EXE"},
      {"later entries are tried in order", "C:\\NONE;D:;C:\\TOOLS", "PKZIP.EXE",
       "C:\\TOOLS\\PKZIP.EXE"},
      {"the first hit wins", "C:\\;C:\\TOOLS", "UP.EXE", "C:\\UP.EXE"},
      {"a relative entry is resolved", "..\\TOOLS", "UP.EXE", "C:\\TOOLS\\UP.EXE"},
      {"lower case comes back upper case", "c:\\tools", "pkzip.exe", "C:\\TOOLS\\PKZIP.EXE"},
      {"a directory of that name is not a file", "C:\\DIRS", "PKZIP.EXE", std::nullopt},
      {"a name DOS refuses is not cut to fit", "C:\\TOOLS", "PKZIPFIXX.EXE", std::nullopt},
      {"nor matched as a mask", "C:\\TOOLS", "PKZIP*.EXE", std::nullopt},
      {"an empty PATH", "", "PKZIP.EXE", std::nullopt},
      {"no such drive", "Q:\\TOOLS", "PKZIP.EXE", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Find(c.path, c.file), c.found);
  }
}

}  // namespace
}  // namespace zipnav::test
