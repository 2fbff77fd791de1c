#pragma once
// Writing an archive so that an interruption or a full disk leaves the original whole:
// libzip works on a private link (or copy) of the archive beside it, the comment is patched
// into the end record, the result is synced and only then renamed over the original. A few
// small members go into the original itself where that is as safe (in_place.h).
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/result.h"
#include "ziplib/archive.h"
#include "ziplib/in_place.h"

namespace zipnav::ziplib {

class AtomicUpdate {
 public:
  // Opens target for changes through archive(): its members when it exists, or, with
  // start_empty (and when it does not exist yet), a new archive that replaces it.
  explicit AtomicUpdate(const std::filesystem::path& target, bool start_empty = false);
  // For an update that only adds small files of these host names to an existing target or
  // replaces its members of those names: where the archive allows, archive() then holds only
  // the members they replace, and Commit writes the changes into the target itself
  // (InPlaceUpdate) instead of a copy. Otherwise the same as above.
  AtomicUpdate(const std::filesystem::path& target, const std::vector<std::string>& small_names);
  ~AtomicUpdate();  // removes the work files unless committed
  AtomicUpdate(const AtomicUpdate&) = delete;
  AtomicUpdate& operator=(const AtomicUpdate&) = delete;

  bool ok() const { return !failure_; }
  const std::string& error() const { return failure_->message; }
  Archive& archive() { return archive_; }
  // Members (by stored name) whose deflated data was made at maximum compression: their
  // flags say so once written.
  void MarkMaximumCompression(std::set<std::string> names) { maximum_names_ = std::move(names); }
  // True when Commit writes into the target itself.
  bool in_place() const { return in_place_ != nullptr; }
  // Runs after each durable step of an update in place: a test's view of what a crash leaves.
  void WatchSteps(std::function<void()> watch) { watch_steps_ = std::move(watch); }

  // Writes the archive with this comment (raw bytes) and puts it in place; on failure the
  // original is untouched.
  dos::Result<void> Commit(const std::string& comment);

 private:
  void Open(bool start_empty);

  std::filesystem::path target_;
  std::filesystem::path work_;
  bool committed_ = false;
  Archive archive_;
  std::optional<dos::Failure> failure_;  // why the archive could not be opened
  std::set<std::string> maximum_names_;
  std::unique_ptr<InPlaceUpdate> in_place_;
  std::function<void()> watch_steps_ = [] {};
};

// How the names of the work files of an update of target begin (".NAME.pk").
std::string WorkPrefixFor(const std::filesystem::path& target);
// The same for the work files an update of target leaves beside it.
void RemoveStaleWorkFiles(const std::filesystem::path& target);
// Sets the comment of the archive at path in its end record (libzip refuses CP437 comments).
dos::Result<void> PatchComment(const std::filesystem::path& path, const std::string& comment);
// Sets the maximum-compression flag bits of the deflated members of these stored names, in
// their central and local headers.
dos::Result<void> PatchMaximumFlags(const std::filesystem::path& path,
                                    const std::set<std::string>& names);
// Writes an archive without members: only the end record and the comment.
dos::Result<void> WriteEmptyArchive(const std::filesystem::path& path, const std::string& comment);
// fsync of a file, or of a directory so that a rename in it is durable.
bool SyncPath(const std::filesystem::path& path);

}  // namespace zipnav::ziplib
