#pragma once
// An archive's members by name as DOS compares names (ignoring case, "\" as "/"), built once
// so that an update looks each new file up in constant time.
#include <zip.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ziplib/archive.h"

namespace zipnav::ziplib {

class NameIndex {
 public:
  explicit NameIndex(const Archive& archive);
  // Host names by member index.
  explicit NameIndex(const std::vector<std::pair<zip_uint64_t, std::string>>& members);

  // The member a new file replaces: names that differ only in case are the same file to DOS,
  // so the one spelt exactly so, else the first twin. Other twins, and members this run has
  // already replaced, are left as they are.
  std::optional<zip_uint64_t> Take(const std::string& name);

  // The form two names share when DOS takes them for the same file.
  static std::string Folded(std::string name);

 private:
  struct Entry {
    zip_uint64_t index;
    std::string name;
  };
  void Add(zip_uint64_t index, const std::string& name);
  std::unordered_map<std::string, std::vector<Entry>> members_;
};

}  // namespace zipnav::ziplib
