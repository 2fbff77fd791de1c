/*
 * Ties each archive name to its method, flags and contents, so the fixture writer and the tests
 * work from one table. Contents are generated in memory from seeds, and RunCommand hands back what
 * an external tool prints.
 */
#include "tests/tools/oldzip/fixture_set.h"

#include <stdio.h>

#include "tests/tools/oldzip/encoders.h"
#include "tests/tools/oldzip/sample_data.h"

namespace zipnav::oldzip::testing {

std::vector<Fixture> FixtureSet() {
  const std::vector<FixtureMember> members = {
      {"ONE.TXT", SampleText(1, 1)},
      {"SMALL.TXT", SampleText(300, 2)},
      {"LARGE.TXT", SampleText(40000, 3)},
      {"DATA.BIN", SampleBinary(12000, 4)},
  };
  // A test takes the first entry as the shrunk archive and its third member as the large text, so
  // these positions matter.
  std::vector<Fixture> set = {
      {"shrunk.zip", 1, 0, members},
      {"reduced1.zip", 2, 0, members},
      {"reduced2.zip", 3, 0, members},
      {"reduced3.zip", 4, 0, members},
      {"reduced4.zip", 5, 0, members},
      {"imploded_4k_2trees.zip", 6, 0, members},
      {"imploded_4k_3trees.zip", 6, kImplodeLiteralTree, members},
      {"imploded_8k_2trees.zip", 6, kImplode8k, members},
      {"imploded_8k_3trees.zip", 6, kImplode8k | kImplodeLiteralTree, members},
  };
  return set;
}

std::string FixtureDir() { return std::string(ZIPNAV_FIXTURES_DIR) + "/oldzip"; }

std::string RunCommand(const std::string& command, int& status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    status = -1;
    return output;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  // This is a wait status: exit code 1 arrives as 256 on Linux, so callers compare it with 0 only.
  status = pclose(pipe);
  return output;
}

}  // namespace zipnav::oldzip::testing
