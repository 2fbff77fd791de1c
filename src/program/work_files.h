#pragma once
// The program's own temporary files in the root of drive C: the packing copy an archive is
// rebuilt in before it takes the archive's place, and the work file. Before one is used,
// whatever stands at its name goes, in every case spelling its host name may have; at the
// next start only what a run that ended early left there goes, never a user's file of that
// name from before that run.
#include <string_view>

#include "platform/dos/dos.h"

namespace zipnav {

// Removes whatever answers to path, whatever the case of its host name: a file, a link itself
// (never what it points to), a FIFO, a directory with everything in it. False when something
// is still there (a read-only file, or one that cannot be removed).
bool EraseEveryCase(dos::Machine& dos, std::string_view path);

// Start-up: what pkzip was writing beside the packing copy; any link, FIFO or device at a
// work name; and the work files of the last run when it ended early, told from a user's by
// their time: made or changed since that run began. Then marks this run as begun.
void RemoveLeftovers(dos::Machine& dos);
// The run ends by itself: the next start finds nothing of it to remove.
void EndRun(const dos::Machine& dos);

// Copies the archive into the packing copy, made afresh: never over an existing file, never
// through a link. false, with nothing left behind, when it cannot be made (drive C full).
bool MakePackingCopy(dos::Machine& dos, std::string_view archive);

}  // namespace zipnav
