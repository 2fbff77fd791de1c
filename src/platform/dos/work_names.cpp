#include "platform/dos/work_names.h"

#include <algorithm>
#include <array>

namespace zipnav::dos {

bool IsWorkFile(const Machine& dos, std::string_view path) {
  static constexpr std::array<std::string_view, 2> kWorkFiles = {"C:\\FILE_ID.DIZ",
                                                                 "C:\\ZIPNAV.$$$"};
  const std::optional<std::string> full = dos.FullPath(path);
  return full && std::find(kWorkFiles.begin(), kWorkFiles.end(), *full) != kWorkFiles.end();
}

}  // namespace zipnav::dos
