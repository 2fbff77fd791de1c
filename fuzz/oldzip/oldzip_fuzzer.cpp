// Any member through the old-method decoders: a header byte picks the method and flags,
// three bytes the declared size, the rest is the compressed data. Decoding ends, never
// writes past the declared size, and kOk means exactly the declared size came out.
#include <cstdlib>
#include <span>
#include <vector>

#include "oldzip/oldzip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const uint16_t method = static_cast<uint16_t>(1 + data[0] % 6);
  const uint16_t flags = static_cast<uint16_t>((data[0] >> 3) & 6);
  // Up to 1 MiB declared, so one run stays short.
  const uint64_t declared =
      (uint64_t{data[1]} | uint64_t{data[2]} << 8 | uint64_t{data[3]} << 16) & 0xFFFFF;
  std::vector<uint8_t> out;
  const auto result = zipnav::oldzip::Decode(method, flags, std::span(data + 5, size - 5),
                                             declared, out);
  if (out.size() > declared) std::abort();
  if (result == zipnav::oldzip::Result::kOk && out.size() != declared) std::abort();
  return 0;
}
