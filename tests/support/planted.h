#pragma once
// Entries planted at one of the program's work names by someone who wants a write to land
// elsewhere, or the program to stop working: links of every kind into a place outside drive
// C, a FIFO, a directory. Outside holds what must never change; Outside::Tree reads it whole.
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/headless.h"

namespace zipnav::test {

enum class Planted { kLinkToFile, kDanglingLink, kLinkToDirectory, kHardLink, kFifo, kDirectory };

struct PlantedKind {
  Planted kind;
  const char* what;
};
inline const std::vector<PlantedKind> kPlantedKinds = {
    {Planted::kLinkToFile, "a link to a file outside"},
    {Planted::kDanglingLink, "a link to a name outside that is not there yet"},
    {Planted::kLinkToDirectory, "a link to a directory outside"},
    {Planted::kHardLink, "a second name of a file outside"},
    {Planted::kFifo, "a FIFO"},
    {Planted::kDirectory, "a directory holding links out"},
};

// A place outside every drive: a victim file and a directory with a file in it.
class Outside {
 public:
  Outside() {
    dir_.Write("victim.txt", "the victim's own text\n");
    dir_.Write("folder/kept.txt", "kept\n");
  }
  const fs::path& path() const { return dir_.path(); }
  // Every entry below, with a file's bytes or a link's target.
  std::map<std::string, std::string> Tree() const {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
      const std::string name = fs::relative(entry.path(), dir_.path()).string();
      tree[name] = entry.is_symlink()        ? "-> " + fs::read_symlink(entry.path()).string()
                   : entry.is_regular_file() ? ReadHostFile(entry.path())
                                             : "<dir>";
    }
    return tree;
  }
  // Puts kind at host path at, pointing into this place.
  void Plant(Planted kind, const fs::path& at) const {
    switch (kind) {
      case Planted::kLinkToFile: fs::create_symlink(path() / "victim.txt", at); break;
      case Planted::kDanglingLink: fs::create_symlink(path() / "new.txt", at); break;
      case Planted::kLinkToDirectory: fs::create_symlink(path() / "folder", at); break;
      case Planted::kHardLink: fs::create_hard_link(path() / "victim.txt", at); break;
      case Planted::kFifo: ASSERT_EQ(mkfifo(at.c_str(), 0666), 0); break;
      case Planted::kDirectory:
        fs::create_directory(at);
        fs::create_symlink(path() / "victim.txt", at / "VICTIM.TXT");
        fs::create_directory_symlink(path() / "folder", at / "FOLDER");
        break;
    }
  }

 private:
  TempDir dir_;
};

// True when a plain file of one name stands at at.
inline bool IsOwnPlainFile(const fs::path& at) {
  struct stat st {};
  return lstat(at.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

}  // namespace zipnav::test
