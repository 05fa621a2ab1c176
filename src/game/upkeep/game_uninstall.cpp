#include "game/upkeep/game_uninstall.h"

#include "debug_log/debug_log.h"
#include "game/lookup/game_folder.h"
#include "game/lookup/game_folder_removal.h"
#include "game/lookup/protected_folder.h"
#include "game/lookup/uninstall_entry.h"
#include "game/traces/game_traces.h"
#include "platform/files.h"
#include "stores/installed_games_store.h"
#include "stores/launcher_config_store.h"
#include "text/path_text.h"

namespace lk {
namespace {

Result<void> forget_default_install_path(const AppConfig& config, std::string_view install_path) {
  Result<records::LauncherConfig> settings = read_launcher_config(config);
  if (!settings) return settings.error();
  if (settings->default_install_path != install_path) return ok();
  settings->default_install_path.clear();
  return write_launcher_config(config, *settings);
}

}  // namespace

std::optional<std::string> reason_to_keep_folder(const std::filesystem::path& folder) {
  if (std::optional<std::string> reason = reason_to_protect_folder(folder)) return reason;
  if (!is_game_folder(text::path_to_utf8(folder))) return "not a game folder";
  return std::nullopt;
}

Error remove_install_folder_context(std::string_view folder, Error cause) {
  return Error("failed to remove install folder: " + std::string(folder), std::move(cause));
}

Result<void> uninstall_installed_game(const AppConfig& config, std::string_view game_id) {
  Result<std::optional<records::InstalledGameInfo>> record = read_installed_game(config, game_id);
  if (!record) return record.error();
  if (!*record) return Error("installed game not found");
  const std::string install_path = (*record)->install_path;
  const std::filesystem::path folder = text::utf8_to_path(install_path);

  clean_game_data(config, game_id);
  if (platform::path_exists(folder)) {
    if (std::optional<std::string> reason = reason_to_keep_folder(folder)) {
      debug_log(config, "uninstall.folder_kept", "folder=" + install_path + ", reason=" + *reason);
    } else {
      if (Result<void> removed = remove_game_folder(folder); !removed)
        return remove_install_folder_context(install_path, removed.error());
    }
  }
  delete_uninstall_entries(config, install_path);
  if (Result<void> removed = remove_installed_game(config, game_id); !removed) return removed.error();
  return forget_default_install_path(config, install_path);
}

}  // namespace lk
