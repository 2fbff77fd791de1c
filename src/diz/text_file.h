#pragma once
// The program's own text files (the logo file, the ID file, the description work file):
// read and written whole, split into lines the way DOS text input reads them. A failed read
// ends the program with a run-time I/O error; a failed write of the work file or replace of
// the ID file is the caller's to report, so no edit is lost to it.
#include <string>
#include <string_view>
#include <vector>

#include "program/context.h"
#include "program/reports.h"

namespace zipnav {

// The run-time I/O error: the terminal is given back, one line names the error and the file,
// and the program ends with the error number as its exit code.
inline constexpr int kIoReadFault = 100;
[[noreturn]] void EndWithIoError(Context& context, int code, std::string_view dos_path);

// The whole file at a DOS path; ends the program when it cannot be read.
std::string ReadOwnFile(Context& context, std::string_view dos_path);
// Puts contents whole in a work file made anew: whatever stood at its name goes first (a link
// itself, never what it points to). False when it cannot be written (drive C full, a
// read-only file there): the caller tells the user and goes on.
[[nodiscard]] bool WriteWorkFile(Context& context, std::string_view dos_path,
                                 std::string_view contents);
// Replaces an existing file whole: the contents go to a temporary file beside it that is then
// renamed over it, so the old file stays as it was until the new one is complete. A
// read-only file is refused as DOS would. False, and the file as it was, when it cannot be
// replaced: the caller tells the user and goes on.
[[nodiscard]] bool ReplaceOwnFile(Context& context, std::string_view dos_path,
                                  std::string_view contents);

}  // namespace zipnav
