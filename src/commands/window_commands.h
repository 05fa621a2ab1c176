// "window_control" (the page's own window buttons) and "choose_install_path"
// (the native folder picker).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "config/app_config.h"
#include "shell/host.h"

namespace lk {

// "show", "minimize", "maximize" (nothing) or "close" (hide to the tray when
// "minimizeToTray" is on, else close). An unreadable settings file makes
// "close" use the default settings (and log it), so the close button always
// works. Any other action: "unknown window action: {}".
Result<void> window_control(shell::Host& host, const AppConfig& config, std::string_view action);

// The picked folder's path, or none when the dialog was cancelled (or
// another is open). The dialog opens on `current_path`, the install folder
// the page shows, or on the nearest folder above it that exists; on the
// system's choice when there is none (empty or a relative path).
std::optional<std::string> choose_install_path(shell::Host& host, std::string_view current_path);

// The folder a folder dialog opens on for `current_path`, as above; empty for none.
std::filesystem::path folder_dialog_start(std::string_view current_path);

}  // namespace lk
