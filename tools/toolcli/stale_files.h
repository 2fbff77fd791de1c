#pragma once
// The work files a writer names after itself, and those a killed writer left: the rule pkzip,
// pkunzip and MOVE share.
#include <filesystem>
#include <string_view>

namespace zipnav::tools {

// Work files are named with a prefix and their writer's process id in 8 hex digits, so that
// the next run knows whose they are. True when that writer no longer runs (or was an
// earlier process with this one's id); false for a name of any other form.
bool WriterGone(std::string_view pid_hex);
// Removes the files of dir named prefix + the id of a writer that no longer runs (killed
// mid-write); those of a run still going are kept.
void RemoveStaleFiles(const std::filesystem::path& dir, std::string_view prefix);

}  // namespace zipnav::tools
