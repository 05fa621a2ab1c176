// normalize_game_folder: the folder that the user or an old record names,
// turned into the game's own folder (lifted one level when only its parent
// holds the game).
#pragma once

#include <string>
#include <string_view>

namespace lk {

std::string normalize_game_folder(std::string_view folder);

}  // namespace lk
