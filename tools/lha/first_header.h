#pragma once
// Where the first member header of an LHA archive starts: at 0 for a plain archive, after
// the program for a self-extracting one. A candidate counts only when its whole header
// holds together (method mark, level, size and checksum or extended-header chain), so a
// method name inside the extractor's own code is passed over.
#include <cstdint>
#include <optional>
#include <span>

namespace zipnav::lha {

// How much of the file is searched, from the start of the search.
inline constexpr size_t kHeaderSearchLength = 1024 * 1024;

// The offset of the first header in head (the file's first bytes), or nothing. A file that
// opens with a method mark starts at 0 even when that header is damaged, so that no damaged
// first member is passed over in silence.
std::optional<size_t> FirstHeader(std::span<const uint8_t> head);

// The length (header and data) of a whole directory entry ("-lhd-") at the start of bytes,
// or nothing. The reader refuses some such entries (a level-0 directory named without a
// closing separator); they hold nothing a directory made for its files would not.
std::optional<size_t> DirectoryEntryLength(std::span<const uint8_t> bytes);

}  // namespace zipnav::lha
