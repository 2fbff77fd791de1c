#pragma once
// The tools' report on standard output. Text is CP437, as DOS programs write it and as a
// report the program captures is read back; anywhere else (a terminal, a pipe or file of a
// shell) it is written in UTF-8 with every byte as its CP437 glyph, control bytes included
// (only the line end stays a control): a name or comment from an archive never reaches
// anything as a control sequence.
#include <string_view>

namespace zipnav::ziplib {

void Print(std::string_view cp437);
void PrintLine(std::string_view cp437 = {});

}  // namespace zipnav::ziplib
