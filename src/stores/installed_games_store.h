// installed-games.json: the record of each installed game, keyed by game id,
// with the Windows uninstall entry as the fallback of a missing record.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "config/app_config.h"
#include "records/game.h"

namespace lk {

std::filesystem::path installed_games_path(const AppConfig& config);

// The stored record (exact, case-sensitive key), else what the uninstall
// entry names. A file that does not parse counts as empty; a file that
// cannot be read, or is not UTF-8, fails with its error text.
Result<std::optional<records::InstalledGameInfo>> read_installed_game(const AppConfig& config,
                                                                      std::string_view game_id);

// Inserts or replaces the record under its own game id. A file that does not
// parse is set aside (and logged) before the new content is written.
Result<void> save_installed_game(const AppConfig& config, const records::InstalledGameInfo& info);

// Removes the game's key; a missing file stays missing.
Result<void> remove_installed_game(const AppConfig& config, std::string_view game_id);

}  // namespace lk
