#pragma once
// The program's own temporary files on drive C, where no user file is kept: the packing copy
// an archive is rebuilt in before it takes the archive's place, and the work file. Each is
// removed in every case spelling its host name may have, and what a run that ended early
// left is removed at the next start.
#include <string_view>

#include "platform/dos/dos.h"

namespace zipnav {

// Erases every plain file answering to path, whatever the case of its host name; false when
// one is still there (read-only, or it cannot be removed).
bool EraseEveryCase(dos::Machine& dos, std::string_view path);

// Start-up: the packing copy, what pkzip was writing beside it and the work file of a run
// that ended early.
void RemoveLeftovers(dos::Machine& dos);

// Copies the archive into the packing copy, made afresh: never over an existing file, never
// through a link. false, with nothing left behind, when it cannot be made (drive C full).
bool MakePackingCopy(dos::Machine& dos, std::string_view archive);

}  // namespace zipnav
