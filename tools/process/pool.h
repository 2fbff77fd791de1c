#pragma once
// Archives worked on N at a time, each worker a process of its own (the DOS machine's exec
// changes process-wide signal handling while a tool runs). Results come back in the order of
// the list.
#include <filesystem>
#include <functional>
#include <vector>

#include "tools/process/job.h"

namespace zipnav::process {

// Calls done(index, outcome) in index order as results arrive. Returns 0, or 128 + the
// signal number when a signal stopped the run: each worker finishes the archive at hand and
// begins no other (a second signal: leaves it as it was). Workers die with this process.
int RunPool(const std::vector<std::filesystem::path>& archives, const Options& options,
            const Setup& setup, int jobs, const std::function<void(size_t, Outcome&&)>& done);

}  // namespace zipnav::process
