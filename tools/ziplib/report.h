#pragma once
// The tools' report on standard output. Text is CP437, as DOS programs write it and as a
// captured report is read back; on a terminal it is shown through the CP437 table, control
// bytes included (only the line end stays a control).
#include <string_view>

namespace zipnav::ziplib {

void Print(std::string_view cp437);
void PrintLine(std::string_view cp437 = {});

}  // namespace zipnav::ziplib
