#pragma once
// Telling the user why an item is left alone, and the length checks that lead to it: a
// path or command line that does not fit is never cut and run.
#include <string>
#include <string_view>
#include <vector>

#include "program/ui.h"

namespace zipnav {

// The longest work path and new archive path the commands hand to a tool.
inline constexpr size_t kMaxWorkPath = 40;

// An "ERROR!" popup in colour set 2 naming the item and why, waiting for a key. It is its own
// window, so a step popup under it stays in place.
void ShowRefusal(Ui& ui, std::string_view item, std::string_view why);
// The same popup for a command the user stopped: titled "Stopped", with the attention tone.
void ShowStopped(Ui& ui, std::string_view item, std::string_view why);

// True when path fits in kMaxWorkPath; otherwise the refusal names it.
bool WorkPathFits(Ui& ui, std::string_view path);
// True when the line can be run; otherwise the refusal names the item it was built for.
bool CommandFits(Ui& ui, std::string_view line, std::string_view item);
// False, after the refusal names the archive with why, when it has the DOS read-only
// attribute: honoured whoever runs the program.
bool ArchiveWritable(Ui& ui, std::string_view archive, std::string_view why);

}  // namespace zipnav
