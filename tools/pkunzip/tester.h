#pragma once
// Checks every member of an archive (structure, size, CRC-32), many at once: stored bytes are
// read in order on the calling thread and decoded by a pool, within a memory budget.
#include <string>
#include <vector>

#include "tools/toolcli/progress.h"
#include "ziplib/archive.h"
#include "ziplib/decode.h"

namespace zipnav::pkunzip {

// One result per member, in the archive's order; a member with a structural problem is
// reported with it and never decoded. progress counts the members' bytes as they are done.
std::vector<ziplib::Check> TestMembers(const ziplib::Archive& archive,
                                       const std::vector<std::string>& problems,
                                       tools::Progress& progress);

}  // namespace zipnav::pkunzip
