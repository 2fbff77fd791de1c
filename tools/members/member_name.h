#pragma once
// What a stored member name becomes on the host, one rule for every tool that extracts:
// absolute names, a drive and ".." are refused, never repaired; control characters become
// the CP437 glyphs the program shows for them, so no name can reach a terminal or a
// directory as a control sequence; other characters DOS cannot hold (":" after the drive
// position, "?", "*") are kept, and the DOS layer shows such names by their aliases.
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/dos/result.h"

namespace zipnav::members {

bool IsValidUtf8(std::string_view text);

// The text with every control character made visible: C0 controls and DEL as their CP437
// glyphs, C1 controls as "?". Other bytes are kept.
std::string Visible(std::string_view utf8);

// The host (UTF-8) text of stored name bytes: the bytes when utf8 says the maker stored
// UTF-8 and they are, otherwise CP437 through its table; made Visible either way.
std::string HostText(std::string_view stored, bool utf8);

// The host parts of a host-form name (directories, then the file), or why it is refused.
// Both "/" and "\" separate parts (DOS archivers wrote either).
dos::Result<std::vector<std::string>> MemberParts(std::string_view host_name);

// MemberParts of stored bytes, decoded by HostText.
dos::Result<std::vector<std::string>> HostParts(std::string_view raw, bool utf8_names);

// The entry of the directory dir_fd that name answers to as DOS sees it: name itself when
// present, else one equal ignoring ASCII case, else name. Extracting writes into that entry,
// never beside it as a case twin.
std::string EntryAnswering(int dir_fd, const std::string& name);

// The same rule over the directories one extraction writes into, each read once: a
// directory is known by its path below the target (the entries its parts answered to) and
// what the extraction itself makes or removes there is noted, so that a file costs no new
// reading of its directory however many the directory holds.
class FolderNames {
 public:
  std::string Answering(int dir_fd, const std::string& folder, const std::string& name);
  // True when the folder, once read, holds an entry of exactly this name.
  bool Holds(const std::string& folder, const std::string& name) const;
  void Added(const std::string& folder, const std::string& name);
  void Removed(const std::string& folder, const std::string& name);

 private:
  struct Folder {
    std::unordered_set<std::string> names;
    // In ASCII capitals: the spellings there (more than one only where twins stood before).
    std::unordered_map<std::string, std::vector<std::string>> by_folded;
  };
  Folder& Read(int dir_fd, const std::string& folder);
  std::unordered_map<std::string, Folder> folders_;
};

}  // namespace zipnav::members
