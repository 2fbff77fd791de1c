#pragma once
// The author ID line: one line of at most 46 characters kept in the ID file ZIPNAV.SYS,
// shown and stamped on the description screen.
#include <string>
#include <string_view>

#include "program/context.h"
#include "program/reports.h"

namespace zipnav {

// At start-up: context.logo_id.id_line from the file at context.paths.id_file.
void LoadIdLine(Context& context);
// "Enter New ID String": edits the ID line in place and stores what the field holds when
// the input ends (Enter and Esc alike) as the file's one line with CR LF. The old file stays
// whole until the new one has been written; when it cannot be (read-only, a write fault) a
// popup says so and the new line is kept for this run.
void EditIdLine(Context& context);

}  // namespace zipnav
