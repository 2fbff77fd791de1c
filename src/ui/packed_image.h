#pragma once
// Packed screen images: a byte string of colour codes, blank and character runs, next-row
// codes and literal characters, unpacked straight into video memory.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/screen/screen.h"

namespace zipnav {

// Unpacks the first length bytes of image (never more than it holds) into the screen's
// cells, starting at byte offset of the 2-bytes-per-cell array (0 is row 1, 160 row 2).
// The attribute starts at 0x00. Cells past the end of the screen are never written, and a
// run code cut short by the end of the data is dropped. Cursor and window stay as they are.
void DrawPackedImage(Screen& screen, std::span<const uint8_t> image, size_t length,
                     size_t offset);

}  // namespace zipnav
