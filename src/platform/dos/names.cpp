#include "platform/dos/names.h"

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <cstdint>
#include <unordered_map>

#include "platform/dos/cp437.h"
#include "platform/dos/dos.h"

namespace zipnav::dos {

namespace {

constexpr std::string_view kDevices[] = {"NUL", "CON", "PRN", "AUX", "LPT1"};

bool IsNameCharSlow(unsigned char ch) {
  if (ch >= 0x80) return ch != 0xFF;  // 0xFF shows as a blank
  if (ch >= 'A' && ch <= 'Z') return true;
  if (ch >= 'a' && ch <= 'z') return true;
  if (ch >= '0' && ch <= '9') return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(ch)) !=
         std::string_view::npos;
}

// Per-byte answers, looked up in the loops that name every entry of a directory.
struct ByteTables {
  std::array<uint8_t, 256> upper{};
  std::array<bool, 256> name_char{};
  std::array<bool, 256> upper_name_char{};  // a name character that is its own upper case
};

const ByteTables& Tables() {
  static const ByteTables tables = [] {
    ByteTables t;
    for (int ch = 0; ch < 256; ++ch) {
      const auto c = static_cast<uint8_t>(ch);
      t.upper[c] = Cp437Upper(c);
      t.name_char[c] = IsNameCharSlow(c);
      t.upper_name_char[c] = t.name_char[c] && t.upper[c] == c;
    }
    return t;
  }();
  return tables;
}

void FoldInPlace(std::string& name) {
  const auto& upper = Tables().upper;
  for (char& c : name) c = static_cast<char>(upper[static_cast<uint8_t>(c)]);
}

// A host name in CP437, each character that has no CP437 code (or malformed UTF-8) as '_';
// exact is false when that happened.
std::string HostToCp437(std::string_view host, bool& exact) {
  exact = true;
  if (std::all_of(host.begin(), host.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; }))
    return std::string(host);
  std::string out;
  for (size_t i = 0; i < host.size();) {
    const auto lead = static_cast<uint8_t>(host[i]);
    const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                        : (lead >> 3) == 0x1E ? 4 : 0;
    std::optional<std::string> ch;
    if (length > 0 && i + length <= host.size()) ch = Utf8ToCp437(host.substr(i, length));
    if (ch && ch->size() == 1) {
      out += *ch;
      i += length;
    } else {
      exact = false;
      out += '_';
      ++i;
      while (i < host.size() && (static_cast<uint8_t>(host[i]) & 0xC0) == 0x80) ++i;
    }
  }
  return out;
}

struct Stem {
  std::string base;  // name characters only, never empty
  std::string ext;   // up to 3 name characters
};

// Blanks are dropped, leading dots too; the last dot left splits base from extension.
Stem StemOf(std::string_view cp437_upper) {
  const size_t start = cp437_upper.find_first_not_of(". ");
  std::string_view name = start == std::string_view::npos ? "" : cp437_upper.substr(start);
  const size_t dot = name.rfind('.');
  auto clean = [](std::string_view part, size_t limit) {
    std::string out;
    for (unsigned char c : part) {
      if (out.size() == limit) break;
      if (c == '.' || c == ' ') continue;
      out += IsDosNameChar(c) ? static_cast<char>(c) : '_';
    }
    return out;
  };
  Stem stem{clean(name.substr(0, dot), 8),
            dot == std::string_view::npos ? std::string() : clean(name.substr(dot + 1), 3)};
  if (stem.base.empty()) stem.base = "_";
  return stem;
}

// The order of the names as std::string orders them (bytes unsigned). Most comparisons
// end in the first eight bytes, so those are compared as one number held beside the
// index, away from the strings.
std::vector<uint32_t> SortedOrder(const std::vector<std::string>& names) {
  struct Key {
    uint64_t prefix;
    uint32_t index;
  };
  std::vector<Key> keys(names.size());
  for (uint32_t i = 0; i < names.size(); ++i) {
    uint64_t prefix = 0;
    for (size_t k = 0; k < 8; ++k)
      prefix = prefix << 8 | (k < names[i].size() ? static_cast<uint8_t>(names[i][k]) : 0u);
    keys[i] = {prefix, i};
  }
  std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return names[a.index] < names[b.index];
  });
  std::vector<uint32_t> order(names.size());
  for (size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].index;
  return order;
}

// The plain names of a directory grouped by their folded form: an open-addressing table of
// indices into folded, no allocation per name.
class FoldedNames {
 public:
  explicit FoldedNames(const std::vector<std::string>& folded)
      : folded_(folded),
        mask_(std::bit_ceil(folded.size() * 2 + 2) - 1),
        slots_(mask_ + 1, kEmpty),
        counts_(folded.size(), 0) {}

  // Counts folded[i] in; the index of its group's first name, whose count is the group's.
  uint32_t Add(uint32_t i) {
    for (size_t slot = Hash(folded_[i]) & mask_;; slot = (slot + 1) & mask_) {
      if (slots_[slot] == kEmpty) slots_[slot] = i;
      if (folded_[slots_[slot]] == folded_[i]) {
        ++counts_[slots_[slot]];
        return slots_[slot];
      }
    }
  }
  int Count(uint32_t group) const { return counts_[group]; }
  bool Contains(std::string_view name) const {
    for (size_t slot = Hash(name) & mask_; slots_[slot] != kEmpty; slot = (slot + 1) & mask_)
      if (folded_[slots_[slot]] == name) return true;
    return false;
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  static size_t Hash(std::string_view name) { return std::hash<std::string_view>{}(name); }

  const std::vector<std::string>& folded_;
  size_t mask_;
  std::vector<uint32_t> slots_;
  std::vector<int> counts_;
};

}  // namespace

std::string DosUpper(std::string_view name) {
  std::string out(name);
  FoldInPlace(out);
  return out;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool IsDosNameChar(unsigned char ch) { return Tables().name_char[ch]; }

bool IsValidDosName(std::string_view name) {
  const size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  const auto& upper_name_char = Tables().upper_name_char;
  for (std::string_view part : {base, ext})
    for (unsigned char c : part)
      if (!upper_name_char[c]) return false;
  return true;
}

bool IsDeviceName(std::string_view name) {
  std::string base = DosUpper(name.substr(0, name.find('.')));
  return std::find(std::begin(kDevices), std::end(kDevices), base) != std::end(kDevices);
}

std::string HostNameOf(std::string_view dos_name) { return Cp437ToUtf8(dos_name); }

std::optional<std::string> OwnDosName(std::string_view host_name) {
  auto name = Utf8ToCp437(host_name);
  if (!name || !IsValidDosName(*name) || IsDeviceName(*name)) return std::nullopt;
  return name;
}

std::vector<NamedEntry> NameDirectory(std::vector<std::string> unsorted) {
  std::vector<std::string> host_names;
  host_names.reserve(unsorted.size());
  for (uint32_t i : SortedOrder(unsorted)) host_names.push_back(std::move(unsorted[i]));
  std::vector<NamedEntry> entries;
  entries.reserve(host_names.size());

  // First the names that stand as they are, so no alias can take one of them.
  std::vector<std::string> folded(host_names.size());
  std::vector<bool> plain(host_names.size());
  for (size_t i = 0; i < host_names.size(); ++i) {
    bool exact = false;
    folded[i] = HostToCp437(host_names[i], exact);
    FoldInPlace(folded[i]);
    plain[i] = exact && IsValidDosName(folded[i]) && !IsDeviceName(folded[i]);
  }
  FoldedNames fold_groups(folded);
  std::vector<uint32_t> group_of(host_names.size());
  for (uint32_t i = 0; i < host_names.size(); ++i)
    if (plain[i]) group_of[i] = fold_groups.Add(i);
  for (size_t i = 0; i < host_names.size(); ++i) {
    bool keeps = plain[i] && (fold_groups.Count(group_of[i]) == 1 ||
                              OwnDosName(host_names[i]) == folded[i]);
    entries.push_back({std::move(host_names[i]), keeps ? folded[i] : std::string()});
  }

  // Then the aliases, in host-name order. Numbers count up per alias prefix (the base cut
  // to leave room for "~" and the number), so no two aliases are alike and the work stays
  // linear; an alias only has to miss the plain names (twins that lost theirs included).
  std::unordered_map<std::string, unsigned> last_number;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].dos.empty()) continue;
    const Stem stem = StemOf(folded[i]);
    unsigned first = 1;
    for (size_t width = 1; width <= 7 && entries[i].dos.empty(); ++width, first *= 10) {
      const std::string prefix = stem.base.substr(0, 7 - width);
      unsigned& last = last_number[prefix + "." + stem.ext];
      for (unsigned n = std::max(last + 1, first); n < first * 10; ++n) {
        last = n;
        std::string& alias = entries[i].dos;
        alias = prefix + "~" + std::to_string(n);
        if (!stem.ext.empty()) alias += "." + stem.ext;
        if (!fold_groups.Contains(alias)) break;
        alias.clear();
      }
    }
    // With every number taken the entry goes without a name.
  }
  return entries;
}

}  // namespace zipnav::dos
