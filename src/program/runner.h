#pragma once
// The command runner: every archive and file operation is one command line handed to the
// interpreter named by COMSPEC, while the program waits.
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/dos/dos.h"
#include "program/ui.h"

namespace zipnav {

// The interpreter's parameter text is "/C " and the line, at most 127 characters.
inline constexpr size_t kMaxCommandLine = 124;

// RunCommand's status: 0 when the interpreter was started and ended, otherwise the DOS error
// code of starting it, or kCommandTooLong.
inline constexpr int16_t kCommandTooLong = -1;

// RunCommand's status when the user stopped the tool.
inline constexpr int16_t kCommandStopped = -2;

// Whether the child gets the terminal: the tools keep the screen (their step popups and
// progress lines stay in view while they run); a program the user runs gets it in normal
// mode, from the runner or from a caller that handed it over (Suspend) and takes it back.
enum class TerminalUse { kKeepScreen, kHandOver, kHeldByCaller };

// What the running step shows and allows while its tool keeps the screen.
struct Step {
  // Where "NNN%" follows the tool's progress reports, in attr; column 0: nowhere.
  int col = 0, row = 0;
  uint8_t attr = 0x4F;
  // Esc asks "Stop? (Y/N)" and Y stops the tool. Only for a step whose caller then leaves
  // everything as it was before the command.
  bool stoppable = false;
};

// Runs "COMSPEC /C line" and waits for it; the screen is fully repainted afterwards, since
// the child may have written to it. A line over kMaxCommandLine characters is never run (a
// cut line can name another file): the user is told in an "ERROR!" popup. exit_code, when
// given, receives the interpreter's exit code (that of the tool it ran) when the status is 0.
// While a tool keeps the screen, keys typed are dropped (they were meant for no question
// yet to come), except Esc in a stoppable step.
int16_t RunCommand(Ui& ui, std::string_view line,
                   TerminalUse use = TerminalUse::kKeepScreen, int* exit_code = nullptr,
                   const Step& step = {});
// A tool that keeps the screen, shown and stoppable as step says.
inline int16_t RunStep(Ui& ui, std::string_view line, const Step& step) {
  return RunCommand(ui, line, TerminalUse::kKeepScreen, nullptr, step);
}

// Starts "COMSPEC /C line" beside the program, the screen kept, for a caller that reads the
// tool's report as it is written; null when it cannot be started (no interpreter, a line over
// kMaxCommandLine characters). The caller decides when it is stopped; the tool is stopped
// when the child is dropped.
std::unique_ptr<dos::Child> StartCommand(Ui& ui, std::string_view line);

// Removes a leftover c:\zipnav.tmp with everything in it, from start_dir so that the
// directory is not current; the current directory is kept.
void ClearTempDir(Ui& ui, std::string_view start_dir, std::string_view deltree);

// True only for an existing plain file (never a directory, never an empty path).
bool FileExists(const dos::Machine& dos, std::string_view path);
// True when the entry at path exists and has the DOS read-only attribute.
bool HasReadOnlyAttr(const dos::Machine& dos, std::string_view path);
// True when the host directory behind folder lets this process add and rename entries.
bool FolderWritable(const dos::Machine& dos, std::string_view folder);

}  // namespace zipnav
