// "window_control" (the page's own window buttons) and "choose_install_path"
// (the native folder picker).
#pragma once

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

// The picked folder's path, or none when the dialog was cancelled.
std::optional<std::string> choose_install_path(shell::Host& host);

}  // namespace lk
