#include "program/runner.h"

#include <unistd.h>

#include <string>

#include "platform/keyboard/keys.h"
#include "program/command_lines.h"
#include "program/popup.h"
#include "toolkit/window.h"

namespace zipnav {

namespace {

// Its own window rather than the popup slot: the caller's step popup stays underneath.
void ShowTooLong(Ui& ui) {
  Platform& platform = ui.platform;
  Window popup(platform.screen, platform.speaker, Rect{31, 14, 49, 14}, ui.colour_sets[2],
               "ERROR!");
  popup.Open();
  platform.screen.Write(" Command Too Long!");
  platform.screen.SetCursorShape(CursorShape::Hidden);
  AttentionTone(platform.speaker);
  platform.keyboard.ReadKey();
  KeyClick(platform.speaker);
  popup.Close();
}

bool AskStop(Ui& ui) {
  Platform& platform = ui.platform;
  Window popup(platform.screen, platform.speaker, Rect{33, 14, 47, 14}, ui.colour_sets[2], "Esc");
  popup.Open();
  platform.screen.Write(" Stop? (Y/N)");
  platform.screen.SetCursorShape(CursorShape::Normal);
  AttentionTone(platform.speaker);
  const bool yes = AskYesNo(ui);
  platform.screen.SetCursorShape(CursorShape::Hidden);
  popup.Close();
  KeyClick(platform.speaker);
  return yes;
}

// Shows a tool's progress on its step line and takes the keys typed meanwhile.
class ToolWatch : public dos::ChildWatch {
 public:
  ToolWatch(Ui& ui, const Step& step) : ui_(ui), step_(step) {}

  void Progress(int percent) override {
    if (step_.col == 0 || percent < 0) return;
    std::string text = std::to_string(percent) + "%";
    text.insert(0, 4 - text.size(), ' ');
    ui_.platform.screen.PutText(step_.col, step_.row, text, step_.attr);
    ui_.platform.console.Present();
    shown_ = true;
  }

  // The step line as the caller left it: its outcome ("Done" or nothing) is the caller's to
  // write, never a percentage that stopped moving.
  void ClearProgress() {
    if (shown_) ui_.platform.screen.PutText(step_.col, step_.row, "    ", step_.attr);
  }

  bool KeepRunning() override {
    Platform& platform = ui_.platform;
    while (platform.keyboard.KeyPressed())
      if (platform.keyboard.ReadKey() == key::kEsc && step_.stoppable && AskStop(ui_))
        return false;
    return true;
  }

 private:
  Ui& ui_;
  const Step& step_;
  bool shown_ = false;
};

}  // namespace

int16_t RunCommand(Ui& ui, std::string_view line,
                   TerminalUse use, int* exit_code, const Step& step) {
  Platform& platform = ui.platform;
  if (line.size() > kMaxCommandLine) {
    ShowTooLong(ui);
    return kCommandTooLong;
  }
  std::string comspec = platform.dos.GetEnv("COMSPEC");
  if (comspec.empty()) return static_cast<int16_t>(dos::Status::kFileNotFound);
  const std::string args = "/C " + std::string(line);
  if (use != TerminalUse::kKeepScreen) {
    if (use == TerminalUse::kHandOver) platform.console.Suspend();
    const dos::Status status = platform.dos.Exec(comspec, args, exit_code);
    if (use == TerminalUse::kHandOver) platform.console.Resume();
    return static_cast<int16_t>(status);
  }
  // With the screen kept, what the caller put on it (a step popup, a progress line) goes
  // out before the tool runs.
  platform.console.Present();
  ToolWatch watch(ui, step);
  const dos::Status status = platform.dos.Exec(comspec, args, exit_code, &watch);
  DropTypedAhead(ui);
  watch.ClearProgress();
  platform.console.Repaint();
  if (watch.stopped) return kCommandStopped;
  return static_cast<int16_t>(status);
}

std::unique_ptr<dos::Child> StartCommand(Ui& ui, std::string_view line) {
  dos::Machine& dos = ui.platform.dos;
  const std::string comspec = dos.GetEnv("COMSPEC");
  if (line.size() > kMaxCommandLine || comspec.empty()) return nullptr;
  std::unique_ptr<dos::Child> child;
  dos.Start(comspec, "/C " + std::string(line), child);
  return child;
}

void ClearTempDir(Ui& ui, std::string_view start_dir, std::string_view deltree) {
  dos::Machine& dos = ui.platform.dos;
  std::string remembered = dos.CurrentDir();
  if (dos.ChangeDir(kTempDir) != dos::Status::kOk) return;
  dos.ChangeDir(start_dir);
  RunCommand(ui, ClearTempDirLine(deltree));
  dos.ChangeDir(remembered);
}

bool FileExists(const dos::Machine& dos, std::string_view path) {
  if (path.empty()) return false;
  uint8_t attr = 0;
  if (dos.GetAttr(path, attr) != dos::Status::kOk) return false;
  return (attr & (dos::kDirectory | dos::kVolumeLabel)) == 0;
}

bool HasReadOnlyAttr(const dos::Machine& dos, std::string_view path) {
  uint8_t attr = 0;
  return dos.GetAttr(path, attr) == dos::Status::kOk && (attr & dos::kReadOnly);
}

bool FolderWritable(const dos::Machine& dos, std::string_view folder) {
  const std::optional<std::filesystem::path> host = dos.Resolve(folder);
  return host && access(host->c_str(), W_OK | X_OK) == 0;
}

}  // namespace zipnav
