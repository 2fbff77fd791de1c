// The ARC compression methods. Under several lies the repeat packing of method 3: 0x90 n
// repeats the byte before n - 1 more times, 0x90 0 is a 0x90 of its own.
//   4  squeezed: a Huffman tree of at most 257 leaves, then the codes, lowest bit first
//   5  crunched: LZW, 12-bit codes, the table placed by a mid-square hash
//   6  as 5, over repeat packing
//   7  as 6, with a multiplicative hash
//   8  crunched: LZW of 9 to 12 bits with a clear code (the Unix compress layout), over
//      repeat packing; a first byte gives the code size, 12
//   9  squashed: as 8 with 9 to 13 bits, no size byte, no repeat packing
#pragma once

#include "oldarchive/stream.h"

namespace zipnav::arc {

// True for the methods Decode knows, 1 to 9.
bool KnownMethod(int method);
// "Stored", "Packed", "Squeezed", "Crunched", "Squashed"; "" for another.
const char* MethodName(int method);

// Decodes one member until `window` holds its declared size or the codes end. Never reads
// past the source, ends in bounded time on any input.
oldarchive::Result Decode(int method, oldarchive::Source& source, oldarchive::Window& window);

}  // namespace zipnav::arc
