// Any file through the ARJ reader and its decoders (methods 1 to 4): headers, CRCs and
// data; it must end, within the sanitizers' rules, on every input.
#include "arjlib/arj.h"
#include "fuzz/archive_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zipnav::fuzz::MemoryFile file(data, size);
  if (auto archive = zipnav::arj::ArjArchive::Open(file.Path())) zipnav::fuzz::UnpackAll(**archive);
  return 0;
}
