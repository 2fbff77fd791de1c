// Any command line through the interpreter's parser: it ends, and what it gives back is
// made of the line's own text: words and targets hold no blank and no redirection sign,
// and no word is empty.
#include <cstdlib>
#include <string_view>

#include "tools/command/line_parser.h"

namespace {

bool Clean(std::string_view word) {
  return word.find_first_of(" \t<>") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  auto parsed = zipnav::command::ParseLine(line);
  if (!parsed) {
    if (parsed.message() != "Syntax error") std::abort();
    return 0;
  }
  const auto& p = *parsed;
  size_t total = p.input.size() + p.output.size();
  for (const auto& word : p.words) {
    if (word.empty() || !Clean(word) || line.find(word) == std::string_view::npos) std::abort();
    total += word.size();
  }
  if (!Clean(p.input) || !Clean(p.output) || total > size) std::abort();
  if (p.append && p.output.empty()) std::abort();
  return 0;
}
