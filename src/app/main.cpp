#include <cstdio>

#include "app/program.h"

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::puts("zipnav: the terminal layer is not built yet");
  return 1;
}
