#include "game/local_installation.h"

#include "game/lookup/game_folder.h"
#include "records/game.h"
#include "stores/game_folder_normalization.h"
#include "stores/installed_games_store.h"
#include "stores/launcher_config_store.h"

namespace lk {

Result<std::optional<LocalInstallation>> find_local_installation(const AppConfig& config) {
  Result<std::optional<records::InstalledGameInfo>> record = read_installed_game(config, kGameId);
  if (!record) return record.error();
  if (*record) {
    return std::optional<LocalInstallation>(
        LocalInstallation{normalize_game_folder((*record)->install_path), (*record)->installed_version});
  }
  Result<records::LauncherConfig> settings = read_launcher_config(config);
  if (!settings || settings->default_install_path.empty()) return std::optional<LocalInstallation>();
  std::string folder = normalize_game_folder(settings->default_install_path);
  if (!is_game_folder(folder)) return std::optional<LocalInstallation>();
  return std::optional<LocalInstallation>(LocalInstallation{std::move(folder), "0.0.0"});
}

}  // namespace lk
