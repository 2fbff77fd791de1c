// Decoders for the ZIP methods before Deflate: Shrink (1), Reduce (2-5), Implode (6).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zipnav::oldzip {

// True for methods 1..6.
bool IsOldMethod(uint16_t method);

// "Shrunk", "Reduced1".."Reduced4", "Imploded"; "" for any other method.
const char* MethodName(uint16_t method);

enum class Result { kOk, kCorrupt };

// Decodes one whole member. flags: the general purpose bit flags (Implode uses bit 1 for the
// 8 KB window and bit 2 for the literal tree). Never reads past `compressed`, never writes
// more than uncompressed_size bytes, ends in bounded time on any input. On kCorrupt, `out`
// holds what was decoded before the damage (for salvage); the caller still checks the CRC.
Result Decode(uint16_t method, uint16_t flags, std::span<const uint8_t> compressed,
              uint64_t uncompressed_size, std::vector<uint8_t>& out);

}  // namespace zipnav::oldzip
