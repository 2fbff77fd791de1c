#pragma once
// What zipnav-process prints per archive (a text block or one JSON line) and the FILES.BBS
// list it writes.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/result.h"
#include "tools/process/job.h"

namespace zipnav::process {

// How description text may reach the output.
enum class TextForm {
  kUtf8,      // CP437 shown as UTF-8, control bytes as their glyphs
  kRaw,       // the bytes as stored
  kRawSafe,   // the bytes as stored, control bytes as "?" (raw to a terminal)
};

std::string TextReport(const Outcome& outcome, const Options& options, TextForm form);
std::string JsonReport(const Outcome& outcome, const Options& options);

struct ListedFile {
  std::string name;
  uint64_t size = 0;
  std::time_t mtime = 0;
  std::string description;  // CP437
  std::string was;          // the name of the source it was converted from; empty when none
  // False when a description it holds could not be fetched: an entry it has keeps its text.
  bool description_known = true;
};

struct ListChoices {
  bool replace_descriptions = false;  // the entries of the files given rewritten from theirs
  // Given: entries of files (NAME.EXT) for which it says false are dropped.
  std::function<bool(const std::string& name)> still_there;
};

// Writes list or brings it up to date, in its own layout and line ends. An entry there keeps
// its text and continuation lines (those of a converted source go to its ZIP); files without
// one get one at the end; the names gone are dropped; every other line stays. Written beside
// it and renamed into place, its mode kept.
dos::Result<void> UpdateFilesBbs(const std::filesystem::path& list,
                                 const std::vector<ListedFile>& files,
                                 const std::vector<std::string>& gone, const ListChoices& choices);

}  // namespace zipnav::process
