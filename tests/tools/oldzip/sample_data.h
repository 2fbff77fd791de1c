// Deterministic contents for the fixtures, so they can be made again byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zipnav::oldzip::testing {

// DOS text (CRLF lines) of words picked by a fixed generator.
std::vector<uint8_t> SampleText(size_t size, uint32_t seed);
// Binary: records, runs, noise and many DLE (144) bytes.
std::vector<uint8_t> SampleBinary(size_t size, uint32_t seed);

}  // namespace zipnav::oldzip::testing
