// zipnav-seed DRIVE_C TOOLS_DIR DATA_DIR: sets up a drive C as the program's first run does.
#include <cstdio>

#include "platform/dos/seed.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: zipnav-seed DRIVE_C TOOLS_DIR DATA_DIR\n");
    return 2;
  }
  const zipnav::dos::Result<void> seeded = zipnav::dos::SeedDriveC(argv[1], argv[2], argv[3]);
  if (!seeded) {
    std::fprintf(stderr, "zipnav-seed: %s\n", seeded.message().c_str());
    return 1;
  }
  return 0;
}
