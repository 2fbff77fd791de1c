#pragma once
// Shared pieces of the DOS machine tests: machines over temporary drives, environment
// variables set for one test, listings as text.
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "tests/support/headless.h"

namespace zipnav::dos::test {

using zipnav::test::ReadHostFile;
using zipnav::test::TempDir;

using EnvValues = std::map<std::string, std::optional<std::string>>;

// Sets (or, with nullopt, removes) environment variables until it goes out of scope.
class ScopedEnv {
 public:
  explicit ScopedEnv(const EnvValues& values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      Apply(name, value);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) Apply(name, value);
  }

 private:
  static void Apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

// The DOS names FindFiles gives, in order.
inline std::vector<std::string> Listing(const Machine& machine, std::string_view spec,
                                        uint8_t attr = kAnyFile) {
  std::vector<std::string> names;
  machine.FindFiles(spec, attr, [&](const DirEntry& entry) {
    names.push_back(entry.name);
    return true;
  });
  return names;
}

inline Config DrivesConfig(std::map<char, fs::path> drives) {
  Config config;
  config.drives = std::move(drives);
  return config;
}

}  // namespace zipnav::dos::test
