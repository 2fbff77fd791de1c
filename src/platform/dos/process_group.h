#pragma once
#include <sys/types.h>

namespace zipnav::dos {

// Whether a process of this group still runs. kill(-group, 0) cannot tell: it also finds a
// member that has ended but is not yet collected, and the collector of a tool whose
// interpreter went first is init, which in a container may come late or never.
bool GroupRuns(pid_t group);

}  // namespace zipnav::dos
