#pragma once
// Creating files and directories below one root only: every part is opened without
// following links, and a file is always new (O_EXCL), so nothing an archive names can
// reach outside the root or overwrite what is there. Each part goes to the entry it
// answers to as DOS sees it (FolderNames: each directory read once), so no case twin is made.
#include <sys/types.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/dos/host_file.h"
#include "tools/members/member_name.h"

namespace zipnav::members {

// An opened part of the tree, or why it could not be opened.
using Opened = dos::Result<dos::HostFile>;

class SafeTree {
 public:
  // The root itself is the target the user named, so a link there is followed.
  static Opened OpenRoot(const std::filesystem::path& root);
  explicit SafeTree(dos::HostFile root) : root_(std::move(root)) {}

  // The directory the parts name below the root, each made where missing.
  Opened Directory(std::span<const std::string> parts);
  // A new plain file (directories made as needed); mode is masked to 0777 and the umask.
  Opened NewFile(const std::vector<std::string>& parts, mode_t mode);
  // Removes a file made by NewFile (after a failed write or a bad CRC).
  void Remove(const std::vector<std::string>& parts);

 private:
  // The directory of the parts, and its key among names_ (the entries its parts answer to).
  Opened Folder(std::span<const std::string> parts, std::string& key);

  dos::HostFile root_;
  FolderNames names_;
  // The directory last opened, by the parts asked for: files come mostly folder by folder.
  std::vector<std::string> last_parts_;
  std::string last_key_;
  dos::HostFile last_dir_;
};

}  // namespace zipnav::members
