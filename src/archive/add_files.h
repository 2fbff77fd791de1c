#pragma once
// Alt+T, Alt+A and Alt+C: files put into ZIP archives through PKZIP. AddInfoFile stamps the
// archive under the cursor with c:\vexor.nfo and the comment of c:\vexor.com,
// AddMarkedFiles adds the marked files to it, CreateArchive packs them into a new archive.
#include <string>
#include <string_view>

#include "program/context.h"

namespace zipnav {

void AddInfoFile(Context& context);
void AddMarkedFiles(Context& context);
void CreateArchive(Context& context);

// A typed archive name as it may go on a command line: without the characters the
// interpreter takes for redirection, pipe or separator (<, >, | and blanks), then in DOS form.
std::string CleanArchiveName(std::string_view typed);

}  // namespace zipnav
