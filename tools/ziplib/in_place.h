#pragma once
// Saving a few small members into an archive of any size without copying it. libzip makes
// the new members in an excerpt (a small archive of only the members they replace); their
// records then go after the last data that stays, followed by a new central directory, and
// the file is cut there. A member replaced in the middle of the data stays as dead space no
// directory names (the next save finds the new one last and reuses its place), so the waste
// is at most one old copy of each replaced member (64 KiB at most), never growing with the
// saves.
//
// Against a crash the old directory is never touched before a new one is durable: the new
// tail is first appended past the old end (beyond the place it will finally take), synced,
// its end record last; then written at its final place, synced, and the file cut after it.
// Whenever a crash comes, the last end record in the file names whole data: the old
// archive (with bytes after it, which readers pass over) or the new one. Readers look for
// the end record only among the last 64 KiB, so an archive whose new tail would not fit
// there (a directory of many hundred members) is copied as before.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/result.h"

namespace zipnav::ziplib {

class InPlaceUpdate {
 public:
  // The plan for adding or replacing the members of these host names in target; nullptr
  // when the archive's shape does not allow it safely (offsets that miss their headers,
  // bytes after the end record, several disks, a masked directory, a directory too big to stay
  // within a reader's reach, a file with other links or behind a symbolic link, twin names
  // among the new ones, a big member to replace, more than 64 KiB of dead space).
  static std::unique_ptr<InPlaceUpdate> Plan(const std::filesystem::path& target,
                                             const std::vector<std::string>& names);

  // Writes the excerpt at path: the members the names replace, in the archive's order, and
  // the archive's comment.
  dos::Result<void> WriteExcerpt(const std::filesystem::path& path) const;

  // Puts the members of the changed excerpt (those it held, then those added) into the
  // archive, with this comment. after_each_step runs after each durable step, so a test can
  // see every state a crash could leave.
  dos::Result<void> Apply(const std::filesystem::path& excerpt, const std::string& comment,
                          const std::function<void()>& after_each_step) const;

 private:
  struct Entry {
    size_t at = 0, length = 0;  // in directory_
    uint64_t local = 0, packed = 0, size = 0;
  };
  struct Tail;
  Tail BuildTail(uint64_t base, const std::vector<std::string>& records,
                 const std::vector<std::string>& centrals, const std::string& comment) const;
  dos::Result<void> CopyWhole(const std::filesystem::path& work, const std::string& tail) const;

  std::filesystem::path target_;
  uint64_t file_size_ = 0;
  uint64_t keep_ = 0;    // bytes at the start that stay: every member not replaced lies there
  std::string comment_;  // the archive's, which the excerpt carries
  bool zip64_ = false;
  uint16_t zip64_made_by_ = 45, zip64_version_ = 45;
  std::string directory_;
  std::vector<Entry> entries_;
  std::vector<size_t> replaced_;  // entry numbers, ascending: the excerpt's members
};

}  // namespace zipnav::ziplib
