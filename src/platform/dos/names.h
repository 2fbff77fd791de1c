#pragma once
// DOS names: 8.3 validity, upper-casing, devices, wildcard masks, and the aliases that
// give every host name of a directory a DOS name of its own.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zipnav::dos {

// Upper case as DOS folds names (CP437).
std::string DosUpper(std::string_view name);

// ASCII upper case; every byte above 127 stays as it is.
std::string Upper(std::string_view text);

// True for a character DOS accepts in a file name (CP437; no blank, no wildcard).
bool IsDosNameChar(unsigned char ch);

// True for an upper-case 8.3 name: a base of 1 to 8 name characters, optionally a dot and
// an extension of up to 3 ("NAME." is not accepted here; the path parser drops the dot).
bool IsValidDosName(std::string_view name);

// NUL, CON, PRN, AUX, LPT1, with or without an extension, in any case.
bool IsDeviceName(std::string_view name);

// The host name (UTF-8) a new entry with this DOS name (CP437) gets.
std::string HostNameOf(std::string_view dos_name);

// The DOS name of a host name that is written exactly as a valid DOS name (upper case, 8.3,
// not a device): such a name always keeps it. nullopt for any other name.
std::optional<std::string> OwnDosName(std::string_view host_name);

struct NamedEntry {
  std::string host;  // the host name as read
  std::string dos;   // its DOS name; empty when none can be given
};

// Gives each host name of one directory its DOS name. A host name that is a valid 8.3 name
// once brought to CP437 and upper-cased keeps that name when no other host name folds to
// it, or when it is already written that way; every other name gets BASE~N.EXT, numbered
// in the sorted order of the host names. The result is sorted by host name, so the same
// set of names gives the same aliases whatever order it came in.
std::vector<NamedEntry> NameDirectory(std::vector<std::string> host_names);

}  // namespace zipnav::dos
