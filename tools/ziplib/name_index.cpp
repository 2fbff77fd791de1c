/*
 * Groups members under a folded key while each entry keeps its own spelling. Take removes the
 * entry it returns, so asking again for the same name gives the next twin, or nothing.
 */
#include "ziplib/name_index.h"

#include <algorithm>

namespace zipnav::ziplib {

namespace {

std::string Slashed(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

}  // namespace

NameIndex::NameIndex(const Archive& archive) {
  for (const auto& m : archive.members()) Add(m.index, m.name);
}

NameIndex::NameIndex(const std::vector<std::pair<zip_uint64_t, std::string>>& members) {
  for (const auto& [index, name] : members) Add(index, name);
}

void NameIndex::Add(zip_uint64_t index, const std::string& name) {
  std::string stored = Slashed(name);
  members_[Folded(stored)].push_back({index, std::move(stored)});
}

std::string NameIndex::Folded(std::string name) {
  name = Slashed(std::move(name));
  // Bytes of 128 and above stay as they are, so accented letters that differ in case do not match.
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return name;
}

std::optional<zip_uint64_t> NameIndex::Take(const std::string& name) {
  const std::string wanted = Slashed(name);
  auto found = members_.find(Folded(wanted));
  if (found == members_.end() || found->second.empty()) return std::nullopt;
  std::vector<Entry>& twins = found->second;
  // With Readme.txt and README.TXT stored in that order, README.TXT takes the second and
  // readme.txt the first.
  auto chosen =
      std::find_if(twins.begin(), twins.end(), [&](const Entry& e) { return e.name == wanted; });
  if (chosen == twins.end()) chosen = twins.begin();
  const zip_uint64_t index = chosen->index;
  twins.erase(chosen);
  return index;
}

}  // namespace zipnav::ziplib
