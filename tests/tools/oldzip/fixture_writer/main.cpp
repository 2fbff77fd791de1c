// Writes the old-method fixtures in tests/fixtures/oldzip again, and has Info-ZIP test the
// ones it can read. The encoders are deterministic: an unchanged encoder writes the same bytes.
#include <cstdio>
#include <filesystem>

#include "tests/tools/oldzip/fixture_set.h"
#include "tests/tools/oldzip/zip_file.h"

using namespace zipnav::oldzip::testing;

int main() {
  std::filesystem::create_directories(FixtureDir());
  int failed = 0;
  for (const Fixture& fixture : FixtureSet()) {
    std::vector<Member> members;
    for (const FixtureMember& m : fixture.members) {
      members.push_back(Compress(m.name, fixture.method, fixture.flags, m.content));
    }
    const std::string zip = FixtureDir() + "/" + fixture.file;
    WriteFile(zip, WriteZip(members));
    // Debian's unzip reads Shrink and Implode, not Reduce.
    if (fixture.method == 1 || fixture.method == 6) {
      int status = 0;
      const std::string report = RunCommand("unzip -t '" + zip + "' 2>&1", status);
      if (status != 0 || report.find("No errors detected") == std::string::npos) {
        std::printf("%s", report.c_str());
        ++failed;
      }
    }
    std::printf("%s\n", zip.c_str());
  }
  return failed == 0 ? 0 : 1;
}
