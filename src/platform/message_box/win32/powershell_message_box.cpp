// On Windows the box is the request's PowerShell script, run hidden by the
// powershell.exe of the System32 folder; the script shows the box and tells
// a Yes by its exit code.
#include <windows.h>

#include <filesystem>

#include "platform/message_box/powershell_command.h"
#include "platform/message_box/system_message_box.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/system_tool_switch.h"
#include "platform/win32/system_folder.h"

namespace lk::platform {

namespace {

// A test can make powershell missing, as it can the other system programs.
Result<std::filesystem::path> powershell_path() {
  if (!system_tool_startable("powershell")) return os_error(ERROR_FILE_NOT_FOUND);
  Result<std::filesystem::path> folder = win32::system_folder();
  if (!folder) return folder.error();
  return *folder / std::filesystem::path(kPowerShellBelowSystemFolder);
}

}  // namespace

MessageBoxAnswer show_system_message_box(const MessageBoxRequest& request) {
  Result<std::filesystem::path> program = powershell_path();
  if (!program) return MessageBoxAnswer::not_shown;
  // Waits for as long as the box is on the screen.
  const Result<ProcessOutcome> outcome =
      run_process({.program = *program,
                   .arguments = powershell_arguments(request.powershell_script),
                   .creation_flags = kCreateNoWindow,
                   .output = OutputMode::Null});
  if (!outcome) return MessageBoxAnswer::not_shown;
  if (request.buttons == MessageBoxButtons::ok) return MessageBoxAnswer::ok;
  return outcome->exit_code == 0 ? MessageBoxAnswer::yes : MessageBoxAnswer::no;
}

}  // namespace lk::platform
