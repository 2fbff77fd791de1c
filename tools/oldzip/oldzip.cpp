#include "oldzip/oldzip.h"

#include "oldzip/decoders.h"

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

Result Decode(uint16_t method, uint16_t flags, std::span<const uint8_t> compressed,
              uint64_t uncompressed_size, std::vector<uint8_t>& out) {
  Output output(out, uncompressed_size);
  if (!IsOldMethod(method)) return Result::kCorrupt;
  if (uncompressed_size == 0) return Result::kOk;
  Result result = Result::kCorrupt;
  if (method == 1) {
    result = Unshrink(compressed, output);
  } else if (method >= 2 && method <= 5) {
    result = Unreduce(method - 1, compressed, output);
  } else if (method == 6) {
    result = Explode((flags & 2) != 0, (flags & 4) != 0, compressed, output);
  }
  // A stream that ends before the declared size is as damaged as one that breaks.
  if (result == Result::kOk && !output.Full()) result = Result::kCorrupt;
  return result;
}

}  // namespace zipnav::oldzip
