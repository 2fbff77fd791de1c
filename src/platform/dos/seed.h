#pragma once
// Setting up a drive C the program can start on: the tools in \DOS as links to the tool
// binaries, the default data files beside them, \COMMAND.COM. Shared by the program's first
// run on the default drive C and by the demo.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/dos/result.h"

namespace zipnav::dos {

// Makes drive_c\DOS with PKZIP.EXE, PKUNZIP.EXE, PKZIPFIX.EXE, LHA.EXE, MOVE.EXE,
// DELTREE.EXE, ARJ.EXE and ARC.EXE linked to pkzip, pkunzip, ... in tools_dir (linked even when a binary is not
// built yet), copies ZIPNAV.GRP and ZIPNAV.SYS from data_dir unless drive C has its own, and
// links drive_c\COMMAND.COM to tools_dir/command. Links that point elsewhere are re-pointed;
// an entry that is not a link is the user's and stays.
// kLasting writes each data file whole or not at all, through a crash (a drive C that is
// kept); kScratch only writes it, for a work drive removed after one job, where the syncs
// would cost each job several disk flushes for nothing.
enum class Seeding { kLasting, kScratch };
Result<void> SeedDriveC(const std::filesystem::path& drive_c, const std::filesystem::path& tools_dir,
                        const std::filesystem::path& data_dir, Seeding seeding = Seeding::kLasting);

// Where the tools and data files of a zipnav binary are: libexec/zipnav and share/zipnav
// beside its bin/ when installed that way (the build tree has share/zipnav too); otherwise
// the tools are beside the binary and there is no data directory.
std::filesystem::path ToolsDirOf(const std::filesystem::path& program);
std::optional<std::filesystem::path> InstalledDataDirOf(const std::filesystem::path& program);

}  // namespace zipnav::dos
