#include "ziplib/report.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "tools/toolcli/shown.h"

namespace zipnav::ziplib {

namespace {

bool ToTerminal() {
  static const bool terminal = isatty(STDOUT_FILENO);
  return terminal;
}

}  // namespace

void Print(std::string_view cp437) {
  if (cp437.empty()) return;
  if (tools::ReportForProgram()) {
    std::fwrite(cp437.data(), 1, cp437.size(), stdout);
    return;
  }
  std::string text = tools::ShownCp437(cp437);
  if (ToTerminal()) {
    // A terminal's line end is LF alone.
    size_t kept = 0;
    for (size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) text[kept++] = text[i];
    text.resize(kept);
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void PrintLine(std::string_view cp437) {
  Print(cp437);
  // A captured report is a DOS text file.
  Print(ToTerminal() ? "\n" : "\r\n");
}

}  // namespace zipnav::ziplib
