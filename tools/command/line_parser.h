#pragma once
// The interpreter's reading of one command line: words, and the redirections ">", ">>" and
// "<" with or without blanks around them. A pure function over the text, so it can be
// tested by tables and fuzzed.
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/result.h"

namespace zipnav::command {

struct ParsedLine {
  std::vector<std::string> words;
  std::string input;   // "<" target; empty when none
  std::string output;  // ">" or ">>" target; empty when none
  bool append = false; // ">>"
  bool operator==(const ParsedLine&) const = default;
};

// The parsed line, or the interpreter's message for a line it refuses ("Syntax error").
// Of several redirections of one direction the last counts, as in DOS.
dos::Result<ParsedLine> ParseLine(std::string_view line);

}  // namespace zipnav::command
