#pragma once
// What every outside program does alike: its parameter text, the usage request, and the
// DOS machine it resolves its paths through.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/names.h"

namespace zipnav::tools {

// The parameter words, argv[1..] (the DOS machine splits the parameter text at blanks).
std::vector<std::string> Arguments(int argc, char** argv);
// The exact parameter text: ZIPNAV_PARAMS when the DOS machine started us with it (it agrees
// with argv), otherwise the arguments joined by blanks, as from a shell.
std::string ParameterText(int argc, char** argv);
// "-h", "-?", "--help" or "/?", in any case.
bool IsUsageWord(std::string_view word);
// A usage word anywhere among the words.
bool AsksForUsage(const std::vector<std::string>& args);
// Splits at runs of blanks and tabs.
std::vector<std::string> SplitWords(std::string_view text);

// The ZIP tools' command line: options ("-x") anywhere among the operands, in any case.
struct CommandLine {
  std::set<std::string> options;  // lower case, without the "-"
  std::vector<std::string> operands;
  std::vector<std::string> typed;  // the same operands as typed, for a host path
};
// Operands take "/" as well as "\\" between directories, as typed in a shell.
CommandLine SplitCommandLine(int argc, char** argv);

// The machine this program runs on; on a bad configuration the fault is printed.
std::optional<dos::Machine> OpenMachine(std::string_view tool);

// True when deleting or moving the host entry would take a mapped drive's root with it:
// it is a root, or a directory that holds one. A link is never such an entry, since it is
// removed or moved itself.
bool HoldsDriveRoot(const dos::Machine& dos, const std::filesystem::path& host);

// Run from a host shell (or a BBS package) rather than by the DOS machine's interpreter:
// then host paths count too, as the caller's shell would take them.
bool FromShell();

// The archive file a typed name names; without an extension default_ext (".ZIP") is tried
// too, in either case. From a shell a host path as typed comes first (absolute or relative
// to the working folder, any length, blanks and case, inside or outside every drive), then
// the DOS name; inside the DOS machine the DOS name alone. "/" may stand for "\".
std::optional<std::filesystem::path> FindArchive(const dos::Machine& dos, const std::string& typed,
                                                 std::string_view default_ext);

// The directory a typed name names (a final "\" or "/" allowed), by the same rule.
std::optional<std::filesystem::path> FindTarget(const dos::Machine& dos, std::string typed);

// Whether an operand after the archive names the target rather than members: it ends with
// "\", "/" or ":", or names a directory.
bool NamesTarget(const dos::Machine& dos, const std::string& typed);

// Where a tool writes when no target is named: the working folder, wherever it is (from a
// shell the host's, which may lie outside every drive; inside the DOS machine the current
// DOS directory).
std::optional<std::filesystem::path> WorkingFolder(const dos::Machine& dos);

// How a typed path is named in messages: its DOS path when it is one, otherwise as typed.
std::string ShownPath(const dos::Machine& dos, const std::string& typed);

// The command line of lha, arj and arc: "command [switch...] archive [target] [name...]",
// switches anywhere after the command. A word beginning with "-" is a switch; one beginning
// with "/" is a switch only when the tool knows it and no host entry of that name exists,
// otherwise it is a path (so an absolute host path is never taken for a switch).
struct ArchiverLine {
  char command = 0;                  // lower case
  std::set<std::string> switches;    // lower case, without the leading "-" or "/"
  std::vector<std::string> operands; // as typed: the archive, then target and names
};
// The line, or why not: "Unknown switch: /q", or "" when the usage is all there is to say.
dos::Result<ArchiverLine> ParseArchiverLine(const std::vector<std::string>& args, std::string_view commands,
                                            const std::set<std::string>& known_switches);

// The operands after the archive: the target (the last that NamesTarget) and member names.
struct Destination {
  std::optional<std::string> target;  // as typed
  std::vector<std::string> names;
};
Destination SplitDestination(const dos::Machine& dos, const std::vector<std::string>& operands);
// Where the members go: the target named, else the working folder; nullopt, said on standard
// output, when the target named is not found.
std::optional<std::filesystem::path> TargetOf(const dos::Machine& dos, const Destination& destination);

// Whether a member (its name as listed) is among those named; every member when none is.
bool Selected(std::string_view listed_name, const std::vector<std::string>& names);

// The bytes a user may still write in the host directory; nullopt when the disk cannot tell.
std::optional<uint64_t> FreeBytes(const std::filesystem::path& dir);
// Whether needed bytes fit in dir (or the disk cannot tell); says so on the output when not.
bool RoomFor(uint64_t needed, const std::filesystem::path& dir);

// A DOS path whose last part has "*" or "?".
bool HasWildcard(std::string_view path);
// The directory part of a DOS path with its final backslash or colon ("C:\A" of "C:\A\*.*").
std::string DirPart(std::string_view path);
// What follows the directory part ("*.*" of "C:\A\*.*").
std::string LastPart(std::string_view path);
// The name with ".ZIP" added when its last part has no extension; from a shell the extension
// follows the case of the name typed ("test" gives test.zip).
std::string WithZipExtension(const std::string& name, bool from_shell);

// ASCII upper and lower case, as DOS compares names; upper case is the machine's own.
using dos::Upper;
std::string Lower(std::string text);

// The last line of a test by LHA, ARJ or ARC, in the words readers of a test report look
// for: " error: ..." when members are damaged, else " warning: ..." when some could not be
// checked or would be lost on DOS (a name clash), else "all OK".
void PrintTestSummary(int members, int damaged, int unchecked, int clashes);

// Case-insensitive equality of ASCII words ("/Y" and "/y").
bool SameWord(std::string_view a, std::string_view b);

}  // namespace zipnav::tools
