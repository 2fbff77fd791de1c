// The committed old-method fixtures: what each archive holds and how it was made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zipnav::oldzip::testing {

struct FixtureMember {
  std::string name;
  std::vector<uint8_t> content;
};
struct Fixture {
  std::string file;  // under tests/fixtures/oldzip
  uint16_t method = 0;
  uint16_t flags = 0;
  std::vector<FixtureMember> members;
};

std::vector<Fixture> FixtureSet();
std::string FixtureDir();

// Runs a shell command; its standard output, and its exit status in `status`.
std::string RunCommand(const std::string& command, int& status);

}  // namespace zipnav::oldzip::testing
