#pragma once
// Checks every member of an archive (structure, size, CRC-32), many at once: stored bytes are
// read in order on the calling thread and decoded by a pool, within a memory budget that holds
// every decode buffer and does not grow with the archive or the number of cores.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/toolcli/progress.h"
#include "ziplib/archive.h"
#include "ziplib/decode.h"

namespace zipnav::pkunzip {

// The budget for decode buffers: stored and decoded bytes of the members in the pool, and the
// buffers of a member streamed on the calling thread.
constexpr uint64_t kTestBudget = uint64_t{56} << 20;

struct TestReport {
  std::vector<ziplib::Check> results;  // one per member, in the archive's order
  uint64_t peak_bytes = 0;             // the most of the budget in use at once
};

// A member with a structural problem is reported with it and never decoded. progress counts
// the members' bytes as they are done.
TestReport TestMembers(const ziplib::Archive& archive, const std::vector<std::string>& problems,
                       tools::Progress& progress);

}  // namespace zipnav::pkunzip
