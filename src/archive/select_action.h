#pragma once
// Enter on a file in the panel: run a program, convert an LHA/LZH, ARJ or ARC archive to
// ZIP (ARJ and ARC only when ARJ.EXE or ARC.EXE is on the PATH), or open a ZIP archive's
// FILE_ID.DIZ on the description screen (offering to write one when it has none).
#include "program/context.h"

namespace zipnav {

// The description screen over the work file, handed in by the main loop (it lives beside the
// archive commands, not below them).
using DescriptionScreen = void (*)(Context& context);

// The select command (3). Acts only on a plain file; the screen comes back as it was.
void SelectAction(Context& context, DescriptionScreen open_description);

}  // namespace zipnav
