#pragma once
// Writing an archive so that an interruption or a full disk leaves the original whole:
// libzip works on a private link (or copy) of the archive beside it, the comment is patched
// into the end record, the result is synced and only then renamed over the original.
#include <filesystem>
#include <string>

#include "ziplib/archive.h"

namespace zipnav::ziplib {

class AtomicUpdate {
 public:
  // Opens target for changes through archive(): its members when it exists, or, with
  // start_empty (and when it does not exist yet), a new archive that replaces it.
  explicit AtomicUpdate(const std::filesystem::path& target, bool start_empty = false);
  ~AtomicUpdate();  // removes the work files unless committed
  AtomicUpdate(const AtomicUpdate&) = delete;
  AtomicUpdate& operator=(const AtomicUpdate&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  Archive& archive() { return archive_; }

  // Writes the archive with this comment (raw bytes) and puts it in place. Empty on success,
  // otherwise why it failed (the original is then untouched).
  std::string Commit(const std::string& comment);

 private:
  std::filesystem::path target_;
  std::filesystem::path work_;
  bool committed_ = false;
  Archive archive_;
  std::string error_;
};

// Sets the comment of the archive at path in its end record (libzip refuses CP437 comments).
std::string PatchComment(const std::filesystem::path& path, const std::string& comment);
// Writes an archive without members: only the end record and the comment.
std::string WriteEmptyArchive(const std::filesystem::path& path, const std::string& comment);
// fsync of a file, or of a directory so that a rename in it is durable.
bool SyncPath(const std::filesystem::path& path);

}  // namespace zipnav::ziplib
