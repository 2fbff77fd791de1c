// One decoder per method; each fills `out` through Output and says whether the stream held.
#pragma once

#include <span>

#include "oldzip/bits.h"
#include "oldzip/oldzip.h"

namespace zipnav::oldzip {

Result Unshrink(std::span<const uint8_t> compressed, Output& out);
// factor: 1..4 (methods 2..5).
Result Unreduce(int factor, std::span<const uint8_t> compressed, Output& out);
Result Explode(bool window_8k, bool literal_tree, std::span<const uint8_t> compressed,
               Output& out);

}  // namespace zipnav::oldzip
