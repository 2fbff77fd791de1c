// The ARJ compression methods: 0 (stored), 1 to 3 (LZ77 with a 26,624-byte window and static
// Huffman codes per block, one decoder for the three) and 4 (LZ77 with unary-prefixed lengths
// and distances, no Huffman codes).
#pragma once

#include <cstdint>

#include "oldarchive/stream.h"

namespace zipnav::arj {

// Decodes one member of method 0..4 until `window` holds its declared size. Never reads
// past the source, ends in bounded time on any input; kCorrupt when the codes are not
// valid or the data ends too early.
oldarchive::Result Decode(int method, oldarchive::Source& source, oldarchive::Window& window);

}  // namespace zipnav::arj
