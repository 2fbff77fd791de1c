#include "tools/toolcli/shown.h"

#include <unistd.h>

#include "platform/dos/cp437.h"
#include "platform/dos/machine_state.h"

namespace zipnav::tools {

bool ReportForProgram() {
  static const bool for_program = !isatty(STDOUT_FILENO) && dos::InheritedMachineState();
  return for_program;
}

std::string ShownCp437(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 8);
  for (size_t i = 0; i < cp437.size(); ++i) {
    const auto ch = static_cast<unsigned char>(cp437[i]);
    const bool line_end = ch == '\n' || (ch == '\r' && i + 1 < cp437.size() && cp437[i + 1] == '\n');
    if (line_end || (ch >= 0x20 && ch < 0x7F)) out += static_cast<char>(ch);
    else AppendUtf8(out, Cp437ToUnicode(ch));
  }
  return out;
}

}  // namespace zipnav::tools
