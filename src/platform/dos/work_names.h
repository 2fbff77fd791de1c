#pragma once
// The program's own work files in the root of drive C: the description and captured reports
// (C:\FILE_ID.DIZ) and the copy an archive is rebuilt in (C:\ZIPNAV.$$$). Whatever stands at
// one of these names is the program's to replace: it is erased before one is written, and
// nothing writes one through a link found there. The interpreter's redirection knows them by
// this list, so a capture of the program's never writes where a planted link points.
#include <string_view>

#include "platform/dos/dos.h"

namespace zipnav::dos {

// True when path names one of them (any case, any spelling DOS accepts for it).
bool IsWorkFile(const Machine& dos, std::string_view path);

}  // namespace zipnav::dos
