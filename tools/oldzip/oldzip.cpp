#include "oldzip/oldzip.h"

namespace zipnav::oldzip {

bool IsOldMethod(uint16_t method) { return method >= 1 && method <= 6; }

const char* MethodName(uint16_t method) {
  switch (method) {
    case 1: return "Shrunk";
    case 2: return "Reduced1";
    case 3: return "Reduced2";
    case 4: return "Reduced3";
    case 5: return "Reduced4";
    case 6: return "Imploded";
    default: return "";
  }
}

Result Decode(uint16_t, uint16_t, std::span<const uint8_t>, uint64_t, std::vector<uint8_t>& out) {
  out.clear();
  return Result::kCorrupt;
}

}  // namespace zipnav::oldzip
