/*
 * Answers questions about drives and volumes and shows folders through the host. Paths arrive as
 * UTF-8 text and are converted before they reach the disk or the host. The game and launcher
 * commands only choose a folder and then go through open_in_explorer, so its existence check
 * covers them too.
 */
#include "commands/folder_commands.h"

#include "game/lookup/game_folder.h"
#include "game/program_search.h"
#include "platform/disk_space.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "stores/installed_games_store.h"
#include "stores/launcher_config_store.h"
#include "text/path_text.h"
#include "text/unicode_text.h"

namespace lk {

Result<std::string> get_os_drive() {
  if (std::optional<std::string> drive = platform::environment_text("SystemDrive")) {
    std::string trimmed(text::trim_unicode(*drive));
    // A blank variable falls through to the default, as if it were not set.
    if (!trimmed.empty()) {
      // "C:" gains a backslash, while "C:/" is kept as it is.
      if (trimmed.back() != '\\' && trimmed.back() != '/') trimmed += '\\';
      return trimmed;
    }
  }
  Result<std::string> drive = platform::default_system_drive();
  if (!drive) return drive.error();
  return text::to_valid_utf8(*drive);
}

Result<records::DiskSpaceInfo> get_disk_free_space(std::string_view path) {
  Result<platform::DiskSpace> space = platform::disk_space(text::utf8_to_path(path));
  if (!space) return space.error();
  return records::DiskSpaceInfo{space->free_bytes, space->total_bytes};
}

Result<void> open_in_explorer(shell::Host& host, std::string_view path) {
  const std::filesystem::path folder = text::utf8_to_path(path);
  if (!platform::path_exists(folder)) return Error("path does not exist: " + std::string(path));
  return host.open_path(folder);
}

Result<void> open_game_folder(shell::Host& host, const AppConfig& config) {
  Result<std::optional<records::InstalledGameInfo>> record = read_installed_game(config, kGameId);
  if (!record) return record.error();
  // Read before the record is used, so unreadable settings fail the command even when an install
  // folder is recorded.
  Result<records::LauncherConfig> settings = read_launcher_config(config);
  if (!settings) return settings.error();
  // A recorded folder that no longer exists ends in the "path does not exist" error; the default
  // path is not tried then.
  if (*record && !(*record)->install_path.empty()) return open_in_explorer(host, (*record)->install_path);
  if (!settings->default_install_path.empty()) return open_in_explorer(host, settings->default_install_path);
  return Error("game folder is not configured");
}

Result<void> open_launcher_folder(shell::Host& host, const AppConfig& config) {
  std::optional<std::filesystem::path> folder = launcher_install_dir(config);
  if (!folder) return Error("launcher folder is not available");
  return open_in_explorer(host, text::to_valid_utf8(text::path_to_utf8(*folder)));
}

}  // namespace lk
