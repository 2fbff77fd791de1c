// Any image data, length and start offset through DrawPackedImage: nothing is written
// outside the 80x25 cells (the sanitizers and checked indexing see the array), nothing
// before the start offset, and the cursor, window and text attribute stay as they were.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "ui/packed_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const size_t offset = provider.ConsumeIntegralInRange<size_t>(0, 2 * zipnav::kScreenCells + 200);
  const size_t length = provider.ConsumeIntegralInRange<size_t>(0, 1 << 16);
  const std::vector<uint8_t> image = provider.ConsumeRemainingBytes<uint8_t>();

  // On the heap, so a write past the object lands in a redzone.
  auto screen = std::make_unique<zipnav::Screen>();
  const zipnav::Cell marker{0xFE, 0x5A};
  for (zipnav::Cell& cell : screen->Cells()) cell = marker;
  screen->SetWindow(zipnav::Rect{3, 4, 50, 20});
  screen->SetCursor(10, 12);
  screen->SetTextAttr(0x1F);
  screen->SetCursorShape(zipnav::CursorShape::Block);

  zipnav::DrawPackedImage(*screen, image, length, offset);

  const auto cells = screen->Cells();
  for (size_t i = 0; i < offset / 2 && i < cells.size(); ++i)
    if (!(cells[i] == marker)) std::abort();
  if (!(screen->Window() == zipnav::Rect{3, 4, 50, 20}) || screen->CursorCol() != 10 ||
      screen->CursorRow() != 12 || screen->TextAttr() != 0x1F ||
      screen->GetCursorShape() != zipnav::CursorShape::Block)
    std::abort();
  return 0;
}
