#include "archive/runner.h"

#include <string>

#include "archive/command_lines.h"

namespace zipnav {

int16_t RunCommand(Platform& platform, std::string_view line, std::string_view /*swap_file*/) {
  if (line.size() > kMaxCommandLine) return kCommandTooLong;
  std::string comspec = platform.dos.GetEnv("COMSPEC");
  if (comspec.empty()) return static_cast<int16_t>(dos::Status::kFileNotFound);
  platform.console.Suspend();
  dos::Status status = platform.dos.Exec(comspec, "/C " + std::string(line));
  platform.console.Resume();
  return static_cast<int16_t>(status);
}

void ClearTempDir(Platform& platform, std::string_view start_dir, std::string_view deltree) {
  dos::Machine& dos = platform.dos;
  std::string remembered = dos.CurrentDir();
  if (dos.ChangeDir(kTempDir) != dos::Status::kOk) return;
  dos.ChangeDir(start_dir);
  RunCommand(platform, ClearTempDirLine(deltree), kSwapConversion);
  dos.ChangeDir(remembered);
}

bool FileExists(const dos::Machine& dos, std::string_view path) {
  if (path.empty()) return false;
  uint8_t attr = 0;
  if (dos.GetAttr(path, attr) != dos::Status::kOk) return false;
  return (attr & (dos::kDirectory | dos::kVolumeLabel)) == 0;
}

}  // namespace zipnav
