#include "tools/members/existing_file.h"

#include <cerrno>

namespace zipnav::members {

Placed PlaceFile(SafeTree& tree, const std::vector<std::string>& parts, mode_t mode, Existing existing) {
  Opened file = tree.NewFile(parts, mode);
  if (file || file.code() != EEXIST) return {std::move(file)};
  if (existing != Existing::kOverwrite) return {std::move(file), true};
  // Only a plain file goes: a directory in the way stays, and the new file then fails.
  tree.Remove(parts);
  return {tree.NewFile(parts, mode)};
}

}  // namespace zipnav::members
