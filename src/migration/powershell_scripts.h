// The PowerShell scripts of the migration on Windows: the watcher that waits
// for the installer's result, and the box that reports a failed run. Built
// here as text so that every system tests them.
#pragma once

#include <string>
#include <string_view>

namespace lk::migration {

// The watcher: polls the status file twice a second for ten minutes; on
// "success" starts the new launcher in its folder unless one runs (a box
// tells when it cannot be started), on "failed" shows the message, at the
// deadline a time-out box; each end deletes the installer copy with the
// status and the marker beside it, and their folder when that empties it. A status
// file that cannot be read or is not yet complete is read again at the
// next poll.
std::string migration_watcher_script(std::string_view status_path, std::string_view launcher_path,
                                     std::string_view installer_copy);

// Shows the message in the "LKLauncher Migration" error box, as base64 that
// the script decodes.
std::string migration_error_box_script(std::string_view message);

}  // namespace lk::migration
