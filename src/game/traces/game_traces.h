// What the game and the launcher leave about an installed game outside its
// folder: the launcher's per-game registry key, the engine's player
// preferences, the engine's data folders in LocalLow, and the per-game
// settings files of the launcher's data folders. Removed on uninstall, by
// the launcher and by the game's own uninstaller.
#pragma once

#include <string_view>

#include "config/app_config.h"

namespace lk {

// Removes every trace of the game with that id; nothing is reported and no
// step depends on another. A game id that is not one plain name (empty, a
// separator, "..") removes nothing, so a bad id can never widen a key or a
// path to something else.
void purge_game_traces(std::string_view game_id);

// purge_game_traces() and the settings file in this launcher's own data
// folder, whatever its mode.
void clean_game_data(const AppConfig& config, std::string_view game_id);

}  // namespace lk
