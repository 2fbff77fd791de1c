#include "platform/dos/result.h"

#include <cerrno>
#include <cstring>

namespace zipnav::dos {

Failure HostFailure(const std::string& what) {
  const int code = errno;
  return {what + ": " + std::strerror(code), code};
}

}  // namespace zipnav::dos
