#include "platform/dos/result.h"

#include <cerrno>
#include <cstring>

namespace zipnav::dos {

bool IsNoSpace(int code) { return code == ENOSPC || code == EDQUOT; }

std::string HostErrorText(int code) {
  return IsNoSpace(code) ? "Not enough disk space" : std::strerror(code);
}

Failure HostFailure(const std::string& what) {
  const int code = errno;
  return {what + ": " + HostErrorText(code), code};
}

}  // namespace zipnav::dos
