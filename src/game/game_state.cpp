/*
 * Finds a local folder and version, then compares that version with the remote one.
 * evaluate_game_state() takes both from the installation record or, without a record, the folder
 * from the settings; only when the folder exists does game_update_required() choose between the
 * two remaining states. The version "0.0.0" stands for an unknown one and leads to an update.
 */
#include "game/game_state.h"

#include <string>

#include "game/game_info.h"
#include "game/semantic_version.h"
#include "platform/files.h"
#include "stores/game_folder_normalization.h"
#include "stores/installed_games_store.h"
#include "stores/launcher_config_store.h"
#include "text/path_text.h"

namespace lk {
namespace {

struct LocalInstallation {
  std::string folder;
  std::string version;
};

}  // namespace

bool game_update_required(std::string_view installed, std::string_view remote) {
  // Tested before any comparison, so an unknown version asks for an update even when the remote
  // version is "0.0.0" too and the two would compare as equal.
  if (installed == "0.0.0") return true;
  const std::optional<SemanticVersion> installed_version = parse_semantic_version(installed);
  const std::optional<SemanticVersion> remote_version = parse_semantic_version(remote);
  if (!installed_version || !remote_version) return true;
  return compare_versions(*installed_version, *remote_version) < 0;
}

Result<records::GameState> evaluate_game_state(const GameService& service, const records::GameInfo& remote) {
  Result<std::optional<records::InstalledGameInfo>> record = read_installed_game(service.config, kGameId);
  if (!record) return record.error();

  LocalInstallation local;
  if (*record) {
    local = {normalize_game_folder((*record)->install_path), (*record)->installed_version};
  } else {
    Result<records::LauncherConfig> settings = read_launcher_config(service.config);
    // Unreadable settings count as no installation here, whereas an unreadable record is returned
    // as an error above.
    if (!settings || settings->default_install_path.empty()) return records::GameState::not_installed;
    local = {normalize_game_folder(settings->default_install_path), "0.0.0"};
  }
  if (!platform::path_exists(text::utf8_to_path(local.folder))) return records::GameState::not_installed;
  if (local.version.empty()) local.version = "0.0.0";
  return game_update_required(local.version, remote.version) ? records::GameState::update_required
                                                             : records::GameState::ready_to_play;
}

}  // namespace lk
