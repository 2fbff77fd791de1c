#pragma once
// F4: ZIP archives re-packed at maximum compression through c:\zipnav.tmp, the one under the
// cursor with a step popup that waits, or every marked one with a progress line on row 1.
#include <string>
#include <string_view>
#include <vector>

#include "program/context.h"
#include "program/reports.h"

namespace zipnav {

void MaximizeArchive(Context& context);
void MaximizeMarked(Context& context);
// One archive of a marked run: index is its panel entry, work_path its full path.
void MaximizeOne(Context& context, int index, const std::string& work_path);

}  // namespace zipnav
