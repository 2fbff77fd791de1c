// Any contents of the logo file ZIPNAV.GRP and the ID file ZIPNAV.SYS through their readers:
// at most 200 logos, picker items of at most 20 characters, picture and ID lines of at most
// 46, no line ends left in a line, and every listed logo can be placed.
#include <cstdlib>
#include <string_view>

#include "diz/id_line.h"
#include "diz/logos.h"

namespace {

bool HasLineEnd(std::string_view line) { return line.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view contents(reinterpret_cast<const char*>(data), size);
  const std::string id = zipnav::IdLineFromText(contents);
  if (id.size() > zipnav::kIdLineWidth || HasLineEnd(id)) std::abort();

  const std::vector<std::string> items = zipnav::LogoListFromText(contents);
  if (items.size() > zipnav::kMaxLogos) std::abort();
  for (const std::string& item : items)
    if (item.size() > 20 || HasLineEnd(item)) std::abort();
  const int count = static_cast<int>(items.size());
  for (int number : {0, 1, count / 2, count, count + 1}) {
    const auto picture = zipnav::LogoPictureFromText(contents, number);
    if (picture.has_value() != (number >= 1 && number <= count)) std::abort();
    if (!picture) continue;
    for (const std::string& line : *picture)
      if (line.size() > 46 || HasLineEnd(line)) std::abort();
  }
  return 0;
}
