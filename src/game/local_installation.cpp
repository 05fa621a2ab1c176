#include "game/local_installation.h"

#include "game/lookup/game_folder.h"
#include "platform/real_path.h"
#include "records/game.h"
#include "stores/game_folder_normalization.h"
#include "stores/installed_games_store.h"
#include "stores/launcher_config_store.h"
#include "text/path_text.h"

namespace lk {
namespace {

// The folder itself, links and junctions on the way resolved, so every
// decision and every record names one real path. A relative folder stays
// as written: the callers refuse it.
std::string real_folder(std::string folder) {
  const std::filesystem::path path = text::utf8_to_path(folder);
  if (!path.is_absolute()) return folder;
  Result<std::filesystem::path> real = platform::real_path(path);
  return real ? text::path_to_utf8(*real) : folder;
}

}  // namespace

Result<std::optional<LocalInstallation>> find_local_installation(const AppConfig& config) {
  Result<std::optional<records::InstalledGameInfo>> record = read_installed_game(config, kGameId);
  if (!record) return record.error();
  if (*record) {
    return std::optional<LocalInstallation>(LocalInstallation{
        real_folder(normalize_game_folder((*record)->install_path)), (*record)->installed_version});
  }
  Result<records::LauncherConfig> settings = read_launcher_config(config);
  if (!settings || settings->default_install_path.empty()) return std::optional<LocalInstallation>();
  std::string folder = real_folder(normalize_game_folder(settings->default_install_path));
  if (!holds_the_game_itself(folder)) return std::optional<LocalInstallation>();
  return std::optional<LocalInstallation>(LocalInstallation{std::move(folder), "0.0.0"});
}

}  // namespace lk
