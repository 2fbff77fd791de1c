#include "oldarchive/paths.h"

#include <cstdio>

#include "toolcli/toolcli.h"

namespace zipnav::oldarchive {

namespace fs = std::filesystem;

std::optional<members::SafeTree> OpenTarget(const fs::path& target, Archive& sizes,
                                            const std::vector<std::string>& names) {
  uint64_t needed = 0;
  while (const Member* member = sizes.Next())
    if (tools::Selected(ShownName(*member), names)) needed += member->original_size;
  if (!tools::RoomFor(needed, target)) return std::nullopt;
  members::Opened root = members::SafeTree::OpenRoot(target);
  if (!root) {
    std::printf("Cannot open the target: %s\n", root.message().c_str());
    return std::nullopt;
  }
  return members::SafeTree(std::move(*root));
}

}  // namespace zipnav::oldarchive
