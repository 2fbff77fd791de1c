#pragma once
// The dialogue state of the program: the platform, the three colour sets in use and the two
// popup slots.
#include <array>
#include <memory>

#include "platform/platform.h"
#include "toolkit/colour_set.h"
#include "toolkit/window.h"

namespace zipnav {

struct Ui {
  explicit Ui(Platform& platform);

  Platform& platform;
  // Sets 0, 1 and 2. Start-up gives set 0 a yellow frame (0x0E) before the panel is made;
  // a window copies its set when created, so later changes reach only later windows.
  std::array<ColourSet, 3> colour_sets;
  // The general slot, used by every popup but one, and the second slot (the step popup of
  // a marked repack run). Each holds at most one open popup.
  std::unique_ptr<Window> popup;
  std::unique_ptr<Window> second_popup;
};

}  // namespace zipnav
