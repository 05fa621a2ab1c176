// archthaw: the older in-place updater (see updater/archthaw_run.h). Its
// only report is the exit code and, on failure, a message box.
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/message_box/message_box.h"
#include "updater/archthaw_run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  lk::platform::SystemClock clock;
  const lk::Result<void> unpacked = lk::updater::run_archthaw(arguments, clock);
  if (unpacked) return 0;
  const std::string message = unpacked.error().chain();
  lk::platform::show_message_box({.title = "LKLauncher Updater",
                                  .text = message,
                                  .buttons = lk::platform::MessageBoxButtons::ok,
                                  .icon = lk::platform::MessageBoxIcon::error,
                                  .powershell_script = lk::updater::unzip_error_box_script(message)});
  return 1;
}
