// normalize_game_folder: the folder that the user or an old record names,
// turned into the game's own folder (lifted one level when only its parent
// holds the game's own program or data folder, holds_the_game_itself: a
// folder beside a setup program that merely bears the family word is the
// user's).
#pragma once

#include <string>
#include <string_view>

namespace lk {

std::string normalize_game_folder(std::string_view folder);

}  // namespace lk
