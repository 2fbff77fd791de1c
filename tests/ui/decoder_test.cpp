// DrawPackedImage on hand-made byte strings: every code of the format, and data that runs
// off the screen or ends inside a run code.
#include <gtest/gtest.h>

#include <vector>

#include "ui/packed_image.h"

namespace zipnav {
namespace {

constexpr Cell kBefore{'.', 0x5A};

struct Written {
  int col, row;
  Cell cell;
};

struct DecodeCase {
  const char* name;
  std::vector<uint8_t> bytes;
  size_t offset;
  std::vector<Written> expected;  // cells that must hold these values
  int changed;                    // how many cells differ from kBefore in all
};

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, WritesExactlyTheseCells) {
  const DecodeCase& c = GetParam();
  Screen screen;
  screen.Fill(Rect{}, kBefore);
  DrawPackedImage(screen, c.bytes, c.bytes.size(), c.offset);
  for (const Written& w : c.expected)
    EXPECT_EQ(screen.At(w.col, w.row), w.cell) << "at column " << w.col << ", row " << w.row;
  int changed = 0;
  for (const Cell& cell : screen.Cells()) changed += cell != kBefore;
  EXPECT_EQ(changed, c.changed);
}

INSTANTIATE_TEST_SUITE_P(
    Format, Decode,
    ::testing::Values(
        DecodeCase{"EmptyData", {}, 0, {}, 0},
        DecodeCase{"FirstLiteralIsBlackOnBlack", {'A'}, 0, {{1, 1, {'A', 0x00}}}, 1},
        DecodeCase{"BackgroundThenForeground", {0x10, 0x0E, 'a'}, 0, {{1, 1, {'a', 0x0E}}}, 1},
        DecodeCase{"BlinkToggles", {0x10, 0x0E, 0x1B, 'a', 0x1B, 'b'}, 0,
                   {{1, 1, {'a', 0x8E}}, {2, 1, {'b', 0x0E}}}, 2},
        DecodeCase{"BackgroundKeepsBlinkAndForeground", {0x10, 0x0E, 0x1B, 0x17, 'a', 0x03, 'b'}, 0,
                   {{1, 1, {'a', 0xFE}}, {2, 1, {'b', 0xF3}}}, 2},
        DecodeCase{"OneBlank", {0x19, 0x00}, 0, {{1, 1, {' ', 0x00}}}, 1},
        DecodeCase{"RunOf256BlanksCrossesRows", {0x19, 0xFF, 'x'}, 0,
                   {{80, 1, {' ', 0x00}}, {80, 3, {' ', 0x00}}, {16, 4, {' ', 0x00}},
                    {17, 4, {'x', 0x00}}}, 257},
        DecodeCase{"CharacterRunWritesControlCode", {0x0F, 0x1A, 0x00, 0x11, 'z'}, 0,
                   {{1, 1, {0x11, 0x0F}}, {2, 1, {'z', 0x0F}}}, 2},
        DecodeCase{"CharacterRunOfFour", {0x1A, 0x03, 0xB1}, 0,
                   {{1, 1, {0xB1, 0x00}}, {4, 1, {0xB1, 0x00}}}, 4},
        DecodeCase{"IgnoredCodesNeitherWriteNorMove", {'a', 0x1C, 0x1D, 0x1E, 0x1F, 'b'}, 0,
                   {{1, 1, {'a', 0x00}}, {2, 1, {'b', 0x00}}}, 2},
        DecodeCase{"NextRowFromRow2GoesToColumn1", {'a', 'b', 0x18, 'c'}, 160,
                   {{1, 2, {'a', 0x00}}, {2, 2, {'b', 0x00}}, {1, 3, {'c', 0x00}}}, 3},
        DecodeCase{"NextRowReturnsToTheStartColumn", {'a', 0x18, 0x18, 'b'}, 10,
                   {{6, 1, {'a', 0x00}}, {6, 3, {'b', 0x00}}}, 2},
        DecodeCase{"RowLongerThan80CellsRunsOn", {0x19, 0x50, 'x'}, 0,
                   {{1, 2, {' ', 0x00}}, {2, 2, {'x', 0x00}}}, 82},
        DecodeCase{"TrailingNextRowsWriteNothing",
                   {'a', 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18}, 0,
                   {{1, 1, {'a', 0x00}}}, 1},
        DecodeCase{"RunCutShortAfterCode", {'a', 0x19}, 0, {{1, 1, {'a', 0x00}}}, 1},
        DecodeCase{"CharacterRunCutShort", {'a', 0x1A, 0x05}, 0, {{1, 1, {'a', 0x00}}}, 1},
        // Row 25 is the last: a run from its column 70 stops at the screen's end.
        DecodeCase{"RunStopsAtTheEndOfTheScreen", {0x19, 0xFF}, (24 * 80 + 69) * 2,
                   {{70, 25, {' ', 0x00}}, {80, 25, {' ', 0x00}}}, 11},
        DecodeCase{"RowsBelowTheScreenAreDropped",
                   {0x18, 0x18, 0x18, 0x18, 'a', 0x1A, 0x20, '#', 0x19, 0x30}, 21 * 160, {}, 0},
        DecodeCase{"OffsetPastTheScreen", {'a', 'b', 0x19, 0x10}, 4000, {}, 0}),
    [](const auto& info) { return info.param.name; });

TEST(DecodeLength, OnlyTheGivenLengthIsRead) {
  const std::vector<uint8_t> bytes = {'a', 'b', 'c', 'd'};
  Screen screen;
  screen.Fill(Rect{}, kBefore);
  DrawPackedImage(screen, bytes, 2, 0);
  EXPECT_EQ(screen.At(2, 1), (Cell{'b', 0x00}));
  EXPECT_EQ(screen.At(3, 1), kBefore);
}

TEST(DecodeLength, NeverReadsPastTheData) {
  // A length beyond the span stops at the span's end: the bytes after it are not data.
  const std::vector<uint8_t> buffer = {'a', 0x1A, 0x02, 'X', 'Y'};
  Screen screen;
  screen.Fill(Rect{}, kBefore);
  DrawPackedImage(screen, std::span(buffer).first(3), 5000, 0);
  EXPECT_EQ(screen.At(1, 1), (Cell{'a', 0x00}));
  EXPECT_EQ(screen.At(2, 1), kBefore);
}

TEST(DecodeState, LeavesCursorAndWindowAlone) {
  Screen screen;
  screen.SetWindow(Rect{10, 5, 40, 12});
  screen.SetCursor(20, 7);
  screen.SetTextAttr(0x4F);
  const std::vector<uint8_t> bytes = {0x1F, 'a', 0x18, 'b'};
  DrawPackedImage(screen, bytes, bytes.size(), 0);
  EXPECT_EQ(screen.Window(), (Rect{10, 5, 40, 12}));
  EXPECT_EQ(screen.CursorCol(), 20);
  EXPECT_EQ(screen.CursorRow(), 7);
  EXPECT_EQ(screen.TextAttr(), 0x4F);
}

}  // namespace
}  // namespace zipnav
