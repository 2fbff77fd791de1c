#pragma once
// The private folders the work is done in: ".zipnav-process.XXXXXX", each locked (a lock on
// the folder itself) while its owner lives, so that a later run tells one whose owner was
// killed and removes it.
#include <filesystem>
#include <string_view>

#include "platform/dos/host_file.h"
#include "platform/dos/result.h"

namespace zipnav::process {

inline constexpr std::string_view kWorkFolderPrefix = ".zipnav-process.";

class WorkFolder {
 public:
  // A new folder in parent, locked; removed with everything in it when it goes.
  static dos::Result<WorkFolder> Make(const std::filesystem::path& parent);
  WorkFolder(WorkFolder&&) = default;
  WorkFolder& operator=(WorkFolder&&) = delete;
  ~WorkFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  WorkFolder(std::filesystem::path path, dos::HostFile lock)
      : path_(std::move(path)), lock_(std::move(lock)) {}
  std::filesystem::path path_;
  dos::HostFile lock_;
};

// Removes the work folders in dir that no live run holds.
void RemoveAbandonedWorkFolders(const std::filesystem::path& dir);

}  // namespace zipnav::process
