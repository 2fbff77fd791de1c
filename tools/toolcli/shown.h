#pragma once
// Archive text (member names, comments) as a tool prints it. No byte from an archive reaches
// a terminal, a pipe or a log as a control: the text is shown as the program's screens draw
// it, each CP437 byte as its glyph, in UTF-8. Only a report the program captures keeps the
// CP437 bytes, for the program reads it and draws them through the same table.
#include <string>
#include <string_view>

namespace zipnav::tools {

// True when standard output is a report for the program: the tool was started through the
// DOS machine and writes to a file or pipe, not a terminal.
bool ReportForProgram();
// CP437 text in UTF-8, every byte as its glyph but the line ends (LF, and CR before LF).
// Host (UTF-8) names are made harmless by members::Visible.
std::string ShownCp437(std::string_view cp437);

}  // namespace zipnav::tools
