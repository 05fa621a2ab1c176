// purgewell: the game's uninstaller (see uninstaller/uninstaller_main.h).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "uninstaller/uninstaller_main.h"

int main(int argc, char** argv) {
  // The vector keeps argv[0], so the first real argument is at index 1.
  const int code = lk::uninstaller::uninstaller_main(std::vector<std::string>(argv, argv + argc));
  // A null stream flushes all open output streams.
  std::fflush(nullptr);
  return code;
}
