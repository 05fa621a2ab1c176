#include "game/game_state.h"

#include <filesystem>
#include <string>

#include "game/local_installation.h"
#include "game/semantic_version.h"
#include "platform/files.h"
#include "text/path_text.h"

namespace lk {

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
  Result<std::optional<LocalInstallation>> local = find_local_installation(service.config);
  if (!local) return local.error();
  // A relative folder is refused by verify and update: no installation.
  const std::filesystem::path folder =
      *local ? text::utf8_to_path((*local)->folder) : std::filesystem::path();
  if (!folder.is_absolute() || !platform::path_exists(folder)) return records::GameState::not_installed;
  const std::string version = (*local)->version.empty() ? "0.0.0" : (*local)->version;
  return game_update_required(version, remote.version) ? records::GameState::update_required
                                                       : records::GameState::ready_to_play;
}

}  // namespace lk
