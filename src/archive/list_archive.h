#pragma once
// F3 and Alt+V: the read-only views of a ZIP archive. ListArchive shows PKUNZIP's listing in
// the viewer; ViewTextFiles extracts the archive's text files into c:\zipnav.tmp, lists them
// in the NfoList and shows each one picked.
#include <memory>

#include "program/context.h"

namespace zipnav {

void ListArchive(Context& context);
void ViewTextFiles(Context& context);

// The NfoList over c:\zipnav.tmp: a second DirList at columns 33-47, rows 7-14 in colour set
// 1, names only, with the panel's keys; it never leaves the temporary directory.
std::unique_ptr<DirList> CreateNfoList(Context& context);

}  // namespace zipnav
