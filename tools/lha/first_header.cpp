#include "tools/lha/first_header.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace zipnav::lha {

namespace {

uint32_t Le(std::span<const uint8_t> b, size_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}

bool MethodMark(std::span<const uint8_t> b, size_t at) {
  if (b[at] != '-' || b[at + 4] != '-') return false;
  for (size_t i = 1; i < 4; ++i)
    if (!std::isalnum(b[at + i])) return false;
  const std::string_view family(reinterpret_cast<const char*>(&b[at + 1]), 2);
  return family == "lh" || family == "lz" || family == "pm";
}

// A whole header of level 0, 1, 2 or 3 starts at p.
bool HeaderAt(std::span<const uint8_t> b, size_t p) {
  if (b.size() - p < 24 || !MethodMark(b, p + 2)) return false;
  const uint8_t level = b[p + 20];
  if (level <= 1) {
    const size_t size = b[p];
    const size_t name_length = b[p + 21];
    if (size < 22 + name_length || b.size() - p < size + 2) return false;
    uint8_t sum = 0;
    for (size_t i = 0; i < size; ++i) sum = static_cast<uint8_t>(sum + b[p + 2 + i]);
    return sum == b[p + 1];
  }
  if (level == 2) {
    // Extended headers follow the 26 fixed bytes, each ending in the size of the next,
    // the last with 0, all within the stated header size.
    const size_t size = Le(b, p, 2);
    if (size < 26 || b.size() - p < size) return false;
    size_t at = p + 26, next = Le(b, p + 24, 2);
    while (next != 0) {
      if (next < 3 || at + next > p + size) return false;
      at += next;
      next = Le(b, at - 2, 2);
    }
    return at == p + size || at + 1 == p + size;  // one byte of padding is allowed
  }
  if (level == 3) return b.size() - p >= 32 && Le(b, p, 2) == 4 && Le(b, p + 24, 4) >= 32;
  return false;
}

// The end of the program of a DOS executable ("MZ"), where its archive may begin.
size_t AfterDosProgram(std::span<const uint8_t> b) {
  if (b.size() < 6 || b[0] != 'M' || b[1] != 'Z') return 0;
  const size_t last_page = Le(b, 2, 2), pages = Le(b, 4, 2);
  const size_t end = pages * 512 - (last_page ? 512 - last_page : 0);
  return end <= b.size() ? end : 0;
}

}  // namespace

std::optional<size_t> DirectoryEntryLength(std::span<const uint8_t> bytes) {
  if (!HeaderAt(bytes, 0) || std::memcmp(&bytes[2], "-lhd-", 5) != 0) return std::nullopt;
  const size_t packed = Le(bytes, 7, 4);
  switch (bytes[20]) {
    case 0:
    case 1: return 2 + size_t{bytes[0]} + packed;
    case 2: return Le(bytes, 0, 2) + packed;
    default: return std::nullopt;
  }
}

std::optional<size_t> FirstHeader(std::span<const uint8_t> head) {
  // A file opening with a method mark is an archive, its first header whole or damaged:
  // never passed over for a later one.
  if (head.size() >= 7 && MethodMark(head, 2)) return 0;
  // An Amiga self-extractor holds a small archive of its own before the real one.
  static constexpr std::string_view kAmigaSfx = "LhASFX V1.2,";
  int skip = std::search(head.begin(), head.end(), kAmigaSfx.begin(), kAmigaSfx.end()) !=
                     head.end() ? 1 : 0;
  const size_t from = AfterDosProgram(head);
  const size_t to = std::min(head.size(), from + kHeaderSearchLength);
  for (size_t p = from; p < to; ++p) {
    if (!HeaderAt(head, p)) continue;
    if (skip-- == 0) return p;
  }
  return std::nullopt;
}

}  // namespace zipnav::lha
