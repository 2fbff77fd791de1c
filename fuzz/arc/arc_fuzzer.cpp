// Any file through the ARC reader and its decoders (methods 1 to 9): headers and data; it
// must end, within the sanitizers' rules, on every input.
#include "arclib/arc.h"
#include "fuzz/archive_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zipnav::fuzz::MemoryFile file(data, size);
  if (auto archive = zipnav::arc::ArcArchive::Open(file.Path())) zipnav::fuzz::UnpackAll(**archive);
  return 0;
}
