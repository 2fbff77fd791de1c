#pragma once
// Checks on a screen an image was drawn into. Texts are CP437 bytes.
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>

#include "platform/screen/screen.h"
#include "ui/packed_image.h"

namespace zipnav::test {

// A cell no image contains: it marks the cells a drawing left alone.
inline constexpr Cell kUnwritten{0x00, 0x5A};
inline constexpr int kAnyAttr = -1;

inline Screen Drawn(std::span<const uint8_t> image, size_t offset) {
  Screen screen;
  screen.Fill(Rect{}, kUnwritten);
  DrawPackedImage(screen, image, image.size(), offset);
  return screen;
}

inline void ExpectText(const Screen& screen, int col, int row, std::string_view text,
                       int attr = kAnyAttr) {
  for (size_t i = 0; i < text.size(); ++i) {
    const Cell cell = screen.At(col + static_cast<int>(i), row);
    EXPECT_EQ(cell.ch, static_cast<uint8_t>(text[i]))
        << "character at column " << col + i << ", row " << row;
    if (attr != kAnyAttr) {
      EXPECT_EQ(cell.attr, attr) << "attribute at column " << col + i << ", row " << row;
    }
  }
}

inline void ExpectFill(const Screen& screen, Rect rect, Cell cell) {
  for (int row = rect.y1; row <= rect.y2; ++row)
    for (int col = rect.x1; col <= rect.x2; ++col)
      ASSERT_EQ(screen.At(col, row), cell) << "at column " << col << ", row " << row;
}

struct Box {
  uint8_t tl, tr, bl, br, h, v;
};
inline constexpr Box kDouble{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
inline constexpr Box kSingle{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
inline constexpr Box kSingleDouble{0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3};

// The frame of an outer rectangle, every frame cell in attr.
inline void ExpectFrame(const Screen& screen, Rect r, const Box& box, uint8_t attr) {
  auto at = [&](int col, int row, uint8_t ch) {
    EXPECT_EQ(screen.At(col, row), (Cell{ch, attr})) << "frame at column " << col << ", row " << row;
  };
  at(r.x1, r.y1, box.tl);
  at(r.x2, r.y1, box.tr);
  at(r.x1, r.y2, box.bl);
  at(r.x2, r.y2, box.br);
  for (int col = r.x1 + 1; col < r.x2; ++col) {
    at(col, r.y1, box.h);
    at(col, r.y2, box.h);
  }
  for (int row = r.y1 + 1; row < r.y2; ++row) {
    at(r.x1, row, box.v);
    at(r.x2, row, box.v);
  }
}

// The characters of a stretch of one row, blanks removed: stylised words are spaced out.
inline std::string Letters(const Screen& screen, int row, int col1, int col2) {
  std::string out;
  for (int col = col1; col <= col2; ++col)
    if (screen.At(col, row).ch != ' ') out += static_cast<char>(screen.At(col, row).ch);
  return out;
}

inline size_t DistinctAttrs(const Screen& screen, int row, int col1, int col2) {
  std::set<uint8_t> attrs;
  for (int col = col1; col <= col2; ++col)
    if (screen.At(col, row).ch != ' ') attrs.insert(screen.At(col, row).attr);
  return attrs.size();
}

inline bool Inside(Rect r, int col, int row) {
  return col >= r.x1 && col <= r.x2 && row >= r.y1 && row <= r.y2;
}

}  // namespace zipnav::test
