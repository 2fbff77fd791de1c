#pragma once
// What an LHA header's own bytes say where the reader says otherwise or nothing. The reader
// drops "." and ".." parts from the names it gives ("../EVIL.TXT" reads as "evil.txt"); the
// tools refuse such a name as they refuse it in a ZIP, ARJ or ARC. And LHA for OS/2 stores a
// directory as an empty member with the MS-DOS directory attribute, which the reader does
// not look at.
#include <cstdint>
#include <span>
#include <string>

namespace zipnav::lha {

// The stored name of a level 0, 1 or 2 header (its raw bytes): the directory and file name
// fields, "/" between parts; empty when the bytes give none (a level 3 header included).
std::string StoredName(std::span<const uint8_t> raw, int level);

// True when the MS-DOS attributes (the extended header, else the level 0 or 1 field) mark
// a directory.
bool MarkedDirectory(std::span<const uint8_t> raw, int level);

// True when one of the name's parts (between "/" or "\") is "..".
bool Climbs(const std::string& name);

}  // namespace zipnav::lha
