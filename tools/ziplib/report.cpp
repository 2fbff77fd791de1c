#include "ziplib/report.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/dos/cp437.h"

namespace zipnav::ziplib {

namespace {

bool ToTerminal() {
  static const bool terminal = isatty(STDOUT_FILENO);
  return terminal;
}

}  // namespace

void Print(std::string_view cp437) {
  if (cp437.empty()) return;
  if (!ToTerminal()) {
    std::fwrite(cp437.data(), 1, cp437.size(), stdout);
    return;
  }
  // Control bytes stay controls (line ends, ANSI art); only the upper half is mapped.
  std::string text;
  for (unsigned char ch : cp437) {
    if (ch < 0x80) text += static_cast<char>(ch);
    else AppendUtf8(text, Cp437ToUnicode(ch));
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void PrintLine(std::string_view cp437) {
  Print(cp437);
  // A captured report is a DOS text file.
  Print(ToTerminal() ? "\n" : "\r\n");
}

}  // namespace zipnav::ziplib
