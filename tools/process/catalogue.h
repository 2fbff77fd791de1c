#pragma once
// zipnav-process --html: the file area as a static web catalogue. index.html lists the
// directories; each directory has pages of its archives (name, size, date, kind, verdict,
// description), each archive a page of its own (description, comment, members, text files).
// Pages are plain files that work from file:// and any static server; a page is replaced by
// one rename, and only when its text changed.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/result.h"
#include "tools/process/contents.h"

namespace zipnav::process {

struct CatalogueArchive {
  std::filesystem::path path;  // the archive as it is after the run
  std::string type;            // "zip", "lzh", "arj", "arc"
  uint64_t size = 0;
  std::time_t mtime = 0;
  std::string test;            // the verdict; empty when not tested
  bool has_description = false;
  std::string description;     // CP437
  ArchiveContents contents;
};

inline constexpr size_t kArchivesPerPage = 500;  // a page a browser opens at once

struct CatalogueSettings {
  std::filesystem::path outdir;
  bool tested = false;       // --test was given: the verdict columns are shown
  size_t page_size = kArchivesPerPage;  // archives per directory page
};

struct CatalogueResult {
  size_t written = 0, unchanged = 0, removed = 0;
};

// Reads each archive's contents (ReadContents), on threads threads at once.
void ReadAllContents(std::vector<CatalogueArchive>& archives, int threads);

// Writes the pages of the archives' directories, then index.html over every directory the
// catalogue holds (those of other runs into the same OUTDIR included).
dos::Result<CatalogueResult> WriteCatalogue(const CatalogueSettings& settings,
                                            std::vector<CatalogueArchive> archives);

}  // namespace zipnav::process
