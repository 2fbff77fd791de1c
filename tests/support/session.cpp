/*
 * Lays out a small drive C and runs the whole program over it, turning the end of the key script
 * into an empty result.
 */
#include "tests/support/session.h"

#include <fstream>

#include "app/program.h"

namespace zipnav::test {

void WriteFile(const fs::path& path, std::string_view contents) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << contents;
}

dos::Config SessionConfig() {
  dos::Config config;
  config.current_dirs['C'] = "\\FILES";
  return config;
}

Session::Session(dos::Config config, const std::vector<std::string>& install)
    : h(std::move(config)) {
  const fs::path c = h.drive_c();
  for (const std::string& name : install)
    WriteFile(c / "DOS" / name, name == "ZIPNAV.SYS" ? "Checked by the sysop\r\n" : "");
  WriteFile(c / "FILES" / "GAMES.ZIP", "");
  WriteFile(c / "FILES" / "TOOLS.LZH", "");
  fs::create_directories(c / "FILES" / "NEW");
  fs::create_symlink(fs::path(ZIPNAV_BIN_DIR) / "command", c / "COMMAND.COM");
}

std::optional<int> Session::Run(const std::vector<std::string>& args) {
  try {
    return RunProgram(h.platform(), args);
  } catch (const ScriptExhausted&) {
    // Not a failure: no value tells the test that the program was still waiting for a key, while a
    // value is what RunProgram returned.
    return std::nullopt;
  }
}

}  // namespace zipnav::test
