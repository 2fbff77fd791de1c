#pragma once
// PKUNZIP -v: a line per member with its sizes, method, date, CRC and name, then the totals
// and the archive's comment.
#include <filesystem>
#include <string>

namespace zipnav::pkunzip {

// Lists the archive at path (shown as shown), its report written as the directory is read,
// so that a reader of the report sees its first page long before a big directory is done.
// Returns the exit code.
int ListArchive(const std::filesystem::path& path, const std::string& shown);

// -v --json: the machine form (tools/toolcli/machine_listing.h), read through libzip.
int ListArchiveJson(const std::filesystem::path& path, const std::string& shown);

}  // namespace zipnav::pkunzip
