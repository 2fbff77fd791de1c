#include "tools/command/line_parser.h"

namespace zipnav::command {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsRedirect(char c) { return c == '<' || c == '>'; }

}  // namespace

dos::Result<ParsedLine> ParseLine(std::string_view line) {
  ParsedLine parsed;
  size_t i = 0;
  auto read_word = [&] {
    size_t start = i;
    while (i < line.size() && !IsBlank(line[i]) && !IsRedirect(line[i])) ++i;
    return std::string(line.substr(start, i - start));
  };
  while (i < line.size()) {
    char c = line[i];
    if (IsBlank(c)) {
      ++i;
    } else if (IsRedirect(c)) {
      bool append = c == '>' && i + 1 < line.size() && line[i + 1] == '>';
      i += append ? 2 : 1;
      while (i < line.size() && IsBlank(line[i])) ++i;
      std::string target = read_word();
      if (target.empty()) return dos::Failure{"Syntax error"};
      if (c == '<') {
        parsed.input = std::move(target);
      } else {
        parsed.output = std::move(target);
        parsed.append = append;
      }
    } else {
      parsed.words.push_back(read_word());
    }
  }
  return parsed;
}

}  // namespace zipnav::command
