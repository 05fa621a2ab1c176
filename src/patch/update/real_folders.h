// Creating the folders of an updated file below the game folder without
// ever going through a link: a link (or a file) where a folder should be
// stops the update of that file instead of sending its content elsewhere.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace lk {

// Creates the game folder (with its missing parents) and then each folder
// component below it that is missing. Every component below the game folder
// must be a real folder: a link fails with "update path passes through a
// link: {}", anything else with "update path is not a folder: {}".
// Other failures carry the system's error text.
Result<void> make_real_folders(const std::filesystem::path& game_folder,
                               const std::vector<std::string>& folder_components);

}  // namespace lk
