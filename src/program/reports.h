#pragma once
// What the program reads back: the tools' reports captured in the work file (a test's
// verdict, the members a test or a listing names) and its own text files split into lines,
// the ID line among them. zipnav-process reads the same reports the same way.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"

namespace zipnav {

// Lines end at CR LF, LF or a lone CR; a Ctrl+Z ends the text; a last line without an end
// still counts, an empty text has no lines.
std::vector<std::string> TextLines(std::string_view contents);
// The first max characters of a line, as a length-limited text keeps them.
std::string Cut(std::string_view text, size_t max);

inline constexpr size_t kIdLineWidth = 46;

// A character that a text line may hold: not a control code.
bool IsPrintable(uint8_t ch);

// The ID line an ID file's contents give: its first line, cut to 46 characters, each control
// character a blank.
std::string IdLineFromText(std::string_view contents);

// The lines of the captured report c:\file_id.diz without their line ends; empty when there
// is none.
std::vector<std::string> ReportLines(const dos::Machine& dos);
// True when a line holds the lower-case "error" within its first 79 characters.
bool ReportHasErrors(const std::vector<std::string>& report);
bool ReportHasErrors(const dos::Machine& dos);
// True when a line holds the lower-case "warning" within its first 79 characters: members
// that could not be checked (encrypted, or in a method the tester does not decode), or a
// name clash.
bool ReportHasWarnings(const std::vector<std::string>& report);
// True when a line holds "warning: name clash" within its first 79 characters: sound members
// that extraction on DOS puts in one file, the test tools name them.
bool ReportHasNameClashes(const std::vector<std::string>& report);

// True when the report says the file is no ZIP at all ("... (Not a zip archive)"), as a
// text file is, rather than a damaged one.
bool ReportSaysNotAZip(const std::vector<std::string>& report);

// The member names a PKUNZIP test report names ("  OK     NAME" and the like).
std::vector<std::string> TestedMembers(const std::vector<std::string>& report);

// A member as a PKUNZIP listing (-v) gives it: the stored name, CRC-32 and size as written.
struct ListedMember {
  std::string name, crc, size;
  bool operator==(const ListedMember&) const = default;
};
std::vector<ListedMember> ListedMembers(const std::vector<std::string>& listing);
// True when two members, or two spellings of one folder, differ only in letter case:
// extracted into a DOS directory they become one.
bool HasCaseTwins(const std::vector<ListedMember>& members);

}  // namespace zipnav
