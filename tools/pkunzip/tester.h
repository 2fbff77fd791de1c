#pragma once
// Checks every member of an archive (structure, size, CRC-32), many at once: the stored bytes
// are read from the file in large pieces, in the order they lie there, and decoded by a pool
// within a memory budget that holds every buffer and does not grow with the archive or the
// number of cores.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/toolcli/progress.h"
#include "ziplib/archive.h"
#include "ziplib/decode.h"
#include "ziplib/structure.h"

namespace zipnav::pkunzip {

// The budget for decode buffers: stored and decoded bytes of the members in the pool, and the
// buffers of the members streamed.
constexpr uint64_t kTestBudget = uint64_t{56} << 20;

struct TestReport {
  std::vector<ziplib::Check> results;  // one per member, in the archive's order
  uint64_t peak_bytes = 0;             // the most of the budget in use at once
};

// Tests the members the structure's entries describe. A member with a structural problem is
// reported with it and never decoded. zip decodes the methods only libzip knows (bzip2, LZMA,
// ...); it may be null when no member has one. progress counts the members' bytes as they are
// done.
TestReport TestMembers(const std::filesystem::path& path, const ziplib::Structure& structure, zip_t* zip,
                       tools::Progress& progress);

}  // namespace zipnav::pkunzip
