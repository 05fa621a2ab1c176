// selfrenew: applies a launcher update package to the launcher's folder and
// starts the launcher again (see updater/selfrenew_run.h).
#include <string>
#include <vector>

#include "platform/clock.h"
#include "updater/selfrenew_run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  lk::platform::SystemClock clock;
  return lk::updater::run_selfrenew(arguments, clock);
}
