#pragma once
// The program's three colour sets: 0 the neutral default, 1 blue, 2 red.
#include "toolkit/colour_set.h"

namespace zipnav {

ColourSet ColourSet0();
ColourSet ColourSet1();
ColourSet ColourSet2();

}  // namespace zipnav
