// The game's state as the page sees it, from the local installation record
// and the remote version: not installed, update required or ready to play.
#pragma once

#include <string_view>

#include "base/result.h"
#include "game/game_service.h"
#include "records/game.h"
#include "records/progress.h"

namespace lk {

// From the local installation (local_installation.h): none, or a folder
// that cannot be found, is "notInstalled". Fails only when
// installed-games.json cannot be read. Only the remote "version" is used.
Result<records::GameState> evaluate_game_state(const GameService& service, const records::GameInfo& remote);

// True for an installed "0.0.0", for a text on either side that is not a
// semantic version, and when the installed version orders before the
// remote one; never asks for a downgrade.
bool game_update_required(std::string_view installed, std::string_view remote);

}  // namespace lk
