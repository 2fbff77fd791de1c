#include "tools/toolcli/wildcard.h"

#include <cctype>
#include <string>
#include <utility>

namespace zipnav::tools {

namespace {

bool Glob(std::string_view text, std::string_view mask) {
  size_t t = 0, m = 0, star = std::string_view::npos, resume = 0;
  auto same = [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
  };
  while (t < text.size()) {
    if (m < mask.size() && (mask[m] == '?' || same(mask[m], text[t]))) {
      ++t;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = t;
    } else if (star != std::string_view::npos) {
      m = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

std::string Normalize(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\\') c = '/';
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

// Name and extension, split at the last "." of the last part.
std::pair<std::string_view, std::string_view> SplitExtension(std::string_view name) {
  size_t dot = name.rfind('.');
  size_t slash = name.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash) ||
      dot == (slash == std::string_view::npos ? 0 : slash + 1))
    return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

}  // namespace

bool MatchesPattern(std::string_view member_name, std::string_view pattern) {
  std::string name = Normalize(member_name);
  std::string mask = Normalize(pattern);
  std::string_view subject = name;
  const bool wildcard = mask.find_first_of("*?") != std::string::npos;
  if (wildcard && mask.find('/') == std::string::npos) {
    if (size_t slash = subject.rfind('/'); slash != std::string_view::npos)
      subject.remove_prefix(slash + 1);
  }
  auto [name_base, name_ext] = SplitExtension(subject);
  auto [mask_base, mask_ext] = SplitExtension(mask);
  return Glob(name_base, mask_base) && Glob(name_ext, mask_ext);
}

}  // namespace zipnav::tools
