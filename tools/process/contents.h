#pragma once
// What the web catalogue shows of an archive beyond its description: the members, the
// archive comment and the text files Alt+V would show, read in place with the tools' own
// readers (nothing is extracted to disk).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zipnav::process {

struct ContentMember {
  std::string name;    // UTF-8, as a listing shows it ("\" or "/" as stored)
  uint64_t size = 0;
  int64_t mtime = 0;   // seconds since the epoch
  std::string method;  // as the format's listing names it
  std::string crc;     // hexadecimal, 8 digits (4 for LZH)
  bool directory = false;
};

struct TextMember {
  std::string name;  // UTF-8
  std::string text;  // CP437, as stored
  bool too_large = false;
};

struct ArchiveContents {
  std::vector<ContentMember> members;
  std::string comment;  // CP437, byte for byte
  std::vector<TextMember> texts;
  std::string problem;  // why the members could not all be read; empty when they were
};

// The most of one text file the catalogue shows, as Alt+V's viewer would hold it.
inline constexpr uint64_t kViewableText = uint64_t{4} << 20;

// type is "zip", "lzh", "arj" or "arc". Text files are those Alt+V extracts (*.DIZ, *.NFO,
// *.TXT, *.DOC, READ*.*), from ZIPs only.
ArchiveContents ReadContents(const std::filesystem::path& archive, const std::string& type);

// Whether Alt+V takes a member of this name as a text file.
bool IsViewableTextName(std::string_view name);

}  // namespace zipnav::process
