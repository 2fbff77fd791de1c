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
  // On a terminal every byte but the line end shows as its CP437 glyph, as the program shows
  // it: a name or comment from an archive never reaches the terminal as a control sequence.
  // A captured report keeps the bytes, which the program reads and shows through its table.
  std::string text;
  for (size_t i = 0; i < cp437.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(cp437[i]);
    if (ch == '\r' && i + 1 < cp437.size() && cp437[i + 1] == '\n') continue;
    if (ch == '\n' || (ch >= 0x20 && ch < 0x7F)) text += static_cast<char>(ch);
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
