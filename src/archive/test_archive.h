#pragma once
// F2: the archive under the cursor tested by PKUNZIP with the report captured in the work
// file, the verdict, the report in the viewer, and a repair by PKZIPFIX whose result takes
// the damaged archive's place.
#include <string>
#include <vector>

#include "program/context.h"

namespace zipnav {

// The lines of the captured report c:\file_id.diz without their line ends; empty when there
// is none.
std::vector<std::string> ReportLines(const dos::Machine& dos);
// True when a line holds the lower-case "error" within its first 79 characters.
bool ReportHasErrors(const std::vector<std::string>& report);
bool ReportHasErrors(const dos::Machine& dos);
// True when a line holds the lower-case "warning" within its first 79 characters: members
// that could not be checked (encrypted, or in a method the tester does not decode).
bool ReportHasWarnings(const std::vector<std::string>& report);

void TestArchive(Context& context);

}  // namespace zipnav
