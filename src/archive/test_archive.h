#pragma once
// F2: the archive under the cursor tested by PKUNZIP with the report captured in the work
// file, the verdict, the report in the viewer, and a repair by PKZIPFIX whose result takes
// the damaged archive's place.
#include <string>
#include <vector>

#include "program/context.h"
#include "program/reports.h"

namespace zipnav {

void TestArchive(Context& context);

}  // namespace zipnav
