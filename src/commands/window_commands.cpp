#include "commands/window_commands.h"

#include "debug_log/debug_log.h"
#include "stores/launcher_config_store.h"
#include "text/path_text.h"
#include "text/unicode_text.h"

namespace lk {
namespace {

bool minimize_to_tray(const AppConfig& config) {
  Result<records::LauncherConfig> settings = read_launcher_config(config);
  if (settings) return settings->minimize_to_tray;
  // A failed read is logged and not returned, because an error here would leave the window open
  // with nothing done.
  debug_log(config, "window.close.settings_error",
            "using the default settings for close: " + settings.error().chain());
  return default_launcher_config().minimize_to_tray;
}

}  // namespace

Result<void> window_control(shell::Host& host, const AppConfig& config, std::string_view action) {
  if (action == "show") return host.show_window();
  if (action == "minimize") return host.minimize_window();
  // Accepted without calling the host, so the page gets success and not the unknown-action error
  // below.
  if (action == "maximize") return ok();
  if (action == "close") return minimize_to_tray(config) ? host.hide_window() : host.close_window();
  return Error("unknown window action: " + std::string(action));
}

std::filesystem::path folder_dialog_start(std::string_view current_path) {
  std::filesystem::path folder = text::utf8_to_path(text::trim_unicode(current_path));
  if (!folder.is_absolute()) return {};
  std::error_code failure;
  while (!std::filesystem::is_directory(folder, failure)) {
    if (!folder.has_relative_path()) return {};
    folder = folder.parent_path();
  }
  return folder;
}

std::optional<std::string> choose_install_path(shell::Host& host, std::string_view current_path) {
  std::optional<std::string> folder =
      host.pick_folder("Select Install Folder", folder_dialog_start(current_path));
  if (folder) return text::to_valid_utf8(*folder);
  return std::nullopt;
}

}  // namespace lk
