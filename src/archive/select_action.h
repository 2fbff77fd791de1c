#pragma once
// Enter on a file in the panel: run a program, convert an LHA/LZH, ARJ or ARC archive to
// ZIP (ARJ and ARC only when ARJ.EXE or ARC.EXE is on the PATH), or open a ZIP archive's
// FILE_ID.DIZ on the description screen (offering to write one when it has none).
#include "app/context.h"

namespace zipnav {

// The select command (3). Acts only on a plain file; the screen comes back as it was.
void SelectAction(Context& context);

}  // namespace zipnav
