// The watcher on Windows: the PowerShell script of powershell_scripts.h,
// run hidden by the system's own powershell.exe (taken from System32, never
// through PATH). The script goes as -EncodedCommand, base64 of its UTF-16
// text, so no quoting rule of the command line or of PowerShell can change
// it.
#include <string>

#include "migration/migration_files.h"
#include "migration/migration_watcher.h"
#include "migration/powershell_scripts.h"
#include "platform/process.h"
#include "platform/win32/system_folder.h"
#include "platform/win32/wide_text.h"
#include "text/base64.h"
#include "text/path_text.h"

namespace lk::migration {

namespace fs = std::filesystem;

namespace {

Result<fs::path> powershell_path() {
  Result<fs::path> system = platform::win32::system_folder();
  if (!system) return system.error();
  return *system / "WindowsPowerShell" / "v1.0" / "powershell.exe";
}

// Base64 of the script's UTF-16 code units, low byte first.
std::string encoded_command(std::string_view script) {
  const std::wstring wide = platform::win32::to_wide(script);
  std::string bytes;
  bytes.reserve(wide.size() * 2);
  for (const wchar_t unit : wide) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>((unit >> 8) & 0xFF);
  }
  return text::base64_encode(bytes, text::Base64Alphabet::standard, text::Base64Padding::required);
}

Result<void> start_watcher_script(const fs::path& launcher, const fs::path& installer_copy) {
  Result<fs::path> powershell = powershell_path();
  if (!powershell) return powershell.error();
  const std::string script =
      migration_watcher_script(text::path_to_utf8(migration_status_path(installer_copy.parent_path())),
                               text::path_to_utf8(launcher), text::path_to_utf8(installer_copy));
  const Result<std::uint32_t> started = platform::start_detached({
      .program = *powershell,
      .arguments = {"-NoProfile", "-ExecutionPolicy", "Bypass", "-WindowStyle", "Hidden", "-EncodedCommand",
                    encoded_command(script)},
      .creation_flags =
          platform::kCreateNoWindow | platform::kDetachedProcess | platform::kCreateNewProcessGroup,
  });
  if (!started) return started.error();
  return ok();
}

}  // namespace

Result<void> spawn_watcher(const fs::path& launcher, const fs::path& installer_copy) {
  const Result<void> started = start_watcher_script(launcher, installer_copy);
  if (!started) return Error("failed to start migration watcher: " + started.error().message());
  return ok();
}

// The script leaves no program copy behind.
void remove_watcher_program() {}

}  // namespace lk::migration
