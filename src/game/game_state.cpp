#include "game/game_state.h"

#include <string>

#include "game/local_installation.h"
#include "game/semantic_version.h"
#include "platform/files.h"
#include "text/path_text.h"

namespace lk {

bool game_update_required(std::string_view installed, std::string_view remote) {
  if (installed == "0.0.0") return true;
  const std::optional<SemanticVersion> installed_version = parse_semantic_version(installed);
  const std::optional<SemanticVersion> remote_version = parse_semantic_version(remote);
  if (!installed_version || !remote_version) return true;
  return compare_versions(*installed_version, *remote_version) < 0;
}

Result<records::GameState> evaluate_game_state(const GameService& service, const records::GameInfo& remote) {
  Result<std::optional<LocalInstallation>> local = find_local_installation(service.config);
  if (!local) return local.error();
  if (!*local || !platform::path_exists(text::utf8_to_path((*local)->folder)))
    return records::GameState::not_installed;
  const std::string version = (*local)->version.empty() ? "0.0.0" : (*local)->version;
  return game_update_required(version, remote.version) ? records::GameState::update_required
                                                       : records::GameState::ready_to_play;
}

}  // namespace lk
