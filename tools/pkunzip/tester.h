#pragma once
// Checks every member of an archive (structure, size, CRC-32), many at once: stored bytes are
// read in order on the calling thread and decoded by a pool, within a memory budget.
#include <vector>

#include "ziplib/archive.h"
#include "ziplib/decode.h"

namespace zipnav::pkunzip {

// One result per member, in the archive's order.
std::vector<ziplib::Check> TestMembers(const ziplib::Archive& archive);

}  // namespace zipnav::pkunzip
