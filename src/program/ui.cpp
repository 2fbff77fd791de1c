#include "program/ui.h"

#include "program/colour_sets.h"

namespace zipnav {

Ui::Ui(Platform& platform)
    : platform(platform), colour_sets{ColourSet0(), ColourSet1(), ColourSet2()} {}

}  // namespace zipnav
