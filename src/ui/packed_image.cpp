#include "ui/packed_image.h"

#include <algorithm>

namespace zipnav {

void DrawPackedImage(Screen& screen, std::span<const uint8_t> image, size_t length,
                     size_t offset) {
  const std::span<Cell, kScreenCells> cells = screen.Cells();
  const std::span<const uint8_t> data = image.first(std::min(length, image.size()));
  size_t row_start = offset / 2;
  size_t pos = row_start;
  uint8_t attr = 0x00;
  auto store = [&](uint8_t ch, size_t count) {
    for (; count > 0; --count, ++pos)
      if (pos < cells.size()) cells[pos] = Cell{ch, attr};
  };

  for (size_t i = 0; i < data.size(); ++i) {
    const uint8_t byte = data[i];
    if (byte >= 0x20) {
      store(byte, 1);
    } else if (byte <= 0x0F) {
      attr = static_cast<uint8_t>((attr & 0xF0) | byte);
    } else if (byte <= 0x17) {
      attr = static_cast<uint8_t>((attr & 0x8F) | ((byte - 0x10) << 4));
    } else if (byte == 0x18) {
      row_start += kScreenColumns;
      pos = row_start;
    } else if (byte == 0x19) {
      if (i + 1 >= data.size()) break;
      store(' ', data[i + 1] + size_t{1});
      i += 1;
    } else if (byte == 0x1A) {
      if (i + 2 >= data.size()) break;
      store(data[i + 2], data[i + 1] + size_t{1});
      i += 2;
    } else if (byte == 0x1B) {
      attr ^= 0x80;
    }
    // 0x1C-0x1F are consumed and do nothing.
  }
}

}  // namespace zipnav
