// The free-space check before the arj and arc tools extract.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "oldarchive/archive.h"

namespace zipnav::oldarchive {

// The root for extraction, or nullopt after printing why not: the declared sizes of the
// members named (every one when none is; read through `sizes`, a second reader of the same
// archive) must fit.
std::optional<members::SafeTree> OpenTarget(const std::filesystem::path& target, Archive& sizes,
                                            const std::vector<std::string>& names);

}  // namespace zipnav::oldarchive
