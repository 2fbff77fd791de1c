#pragma once
// The command runner: every archive and file operation is one command line handed to the
// interpreter named by COMSPEC, while the program waits.
#include <cstdint>
#include <string_view>

#include "platform/dos/dos.h"
#include "ui/ui.h"

namespace zipnav {

// The interpreter's parameter text is "/C " and the line, at most 127 characters.
inline constexpr size_t kMaxCommandLine = 124;

// RunCommand's status: 0 when the interpreter was started and ended, otherwise the DOS error
// code of starting it, or kCommandTooLong.
inline constexpr int16_t kCommandTooLong = -1;

// Whether the child gets the terminal: the tools keep the screen (their step popups and
// progress lines stay in view while they run); a program the user runs gets it in normal
// mode.
enum class TerminalUse { kKeepScreen, kHandOver };

// Runs "COMSPEC /C line" and waits for it; the screen is fully repainted afterwards, since
// the child may have written to it. A line over kMaxCommandLine characters is never run (a
// cut line can name another file): the user is told in an "ERROR!" popup. swap_file names
// the swap storage a DOS machine would need; nothing is swapped here. exit_code, when given,
// receives the interpreter's exit code (that of the tool it ran) when the status is 0.
int16_t RunCommand(Ui& ui, std::string_view line, std::string_view swap_file,
                   TerminalUse use = TerminalUse::kKeepScreen, int* exit_code = nullptr);

// Removes a leftover c:\zipnav.tmp with everything in it, from start_dir so that the
// directory is not current; the current directory is kept.
void ClearTempDir(Ui& ui, std::string_view start_dir, std::string_view deltree);

// True only for an existing plain file (never a directory, never an empty path).
bool FileExists(const dos::Machine& dos, std::string_view path);

}  // namespace zipnav
