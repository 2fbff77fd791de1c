// The presenter: time and bytes per frame for a first frame, a 30-cell highlight bar moved
// one row, and a frame with nothing changed (which must send nothing).
#include <benchmark/benchmark.h>

#include "platform/screen/ansi_writer.h"

namespace zipnav {
namespace {

// A main-screen-like picture: shaded background, a framed panel with entries.
Screen MainScreenLike() {
  Screen screen;
  screen.Fill(Rect{}, Cell{0xB1, 0x78});
  screen.Fill(Rect{1, 1, 80, 1}, Cell{' ', 0x1A});
  screen.Fill(Rect{7, 4, 35, 22}, Cell{' ', 0x0E});
  for (int row = 4; row <= 22; ++row) screen.PutText(8, row, "FILE" + std::to_string(row) + ".ZIP", 0x07);
  screen.SetCursorShape(CursorShape::Hidden);
  return screen;
}

void SetBytes(benchmark::State& state, size_t bytes) {
  state.counters["bytes_per_frame"] = static_cast<double>(bytes);
}

void BM_FullFirstFrame(benchmark::State& state) {
  const Screen screen = MainScreenLike();
  AnsiWriter writer;
  size_t bytes = 0;
  for (auto _ : state) {
    writer.Invalidate();
    bytes = writer.Update(screen).size();
  }
  SetBytes(state, bytes);
}
BENCHMARK(BM_FullFirstFrame);

void BM_HighlightBarMovesOneRow(benchmark::State& state) {
  Screen screen = MainScreenLike();
  AnsiWriter writer;
  writer.Update(screen);
  int row = 4;
  size_t bytes = 0;
  for (auto _ : state) {
    for (int col = 6; col < 36; ++col) screen.SetAttr(col, row, 0x0E);
    row = row == 22 ? 4 : row + 1;
    for (int col = 6; col < 36; ++col) screen.SetAttr(col, row, 0x3E);
    bytes = writer.Update(screen).size();
  }
  SetBytes(state, bytes);
}
BENCHMARK(BM_HighlightBarMovesOneRow);

void BM_UnchangedFrame(benchmark::State& state) {
  const Screen screen = MainScreenLike();
  AnsiWriter writer;
  writer.Update(screen);
  size_t bytes = 0;
  for (auto _ : state) bytes = writer.Update(screen).size();
  if (bytes != 0) state.SkipWithError("an unchanged frame sent bytes");
  SetBytes(state, bytes);
}
BENCHMARK(BM_UnchangedFrame);

}  // namespace
}  // namespace zipnav
