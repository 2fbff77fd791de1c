#pragma once
// The text viewer: one text file, read-only, in a browser window that fills the screen
// below the status line on row 1.
#include <functional>
#include <string>
#include <string_view>

#include "program/ui.h"

namespace zipnav {

// The lines of a file the viewer's page shows, on rows 3 to 23.
inline constexpr int kViewerPageLines = kScreenRows - 4;

// Shows the file until the user leaves; the whole screen is left cleared (the caller saves
// and restores it). Captured tool reports in the work file "c:\file_id.diz" show in colour
// set 1, every other file in colour set 0. When the browser cannot be created the program
// ends with "Failed to init Browser. Status = " and the status. A file still being written
// (a tool's report as it comes) is shown as it grows, while still_writing gives true: the
// first page once it is there, and every key on what it needs (Browser::OpenFile).
void OpenTextViewer(Ui& ui, std::string_view path, std::function<bool()> still_writing = {});

// The 80-character status line for a file name, busy flag, line number and horizontal
// position (0 at the left).
std::string ViewerStatusLine(std::string_view name, bool busy, uint64_t line, uint64_t column);

}  // namespace zipnav
