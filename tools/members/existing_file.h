#pragma once
// What extracting does with a file that is already where a member goes.
#include <sys/types.h>

#include <string>
#include <vector>

#include "tools/members/safe_tree.h"

namespace zipnav::members {

enum class Existing {
  kKeep,         // kept, said so; not a failure
  kKeepAsError,  // kept, said so, and the run counts as failed
  kOverwrite,    // replaced by the member
};

struct Placed {
  Opened file;        // the new file, or why none was made
  bool kept = false;  // an existing file was kept (file then holds that failure)
};

// SafeTree::NewFile, with a file already there kept or replaced as asked.
Placed PlaceFile(SafeTree& tree, const std::vector<std::string>& parts, mode_t mode, Existing existing);

}  // namespace zipnav::members
