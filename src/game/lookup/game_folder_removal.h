// Removes a game folder so that a removal that stops part-way leaves a
// folder that is still known as the game's, for a retry to finish.
#pragma once

#include <filesystem>

#include "base/result.h"

namespace lk {

// Removes `folder` with everything in it through the platform's tree
// removal (links go as links, a mount point inside stays): first every entry
// but the game's marks (is_game_folder_mark) and `kept_to_the_end`, then the
// marks, then `kept_to_the_end` (the deployed uninstaller, which the system's
// list of programs starts to try again), then the folder. The first entry
// that cannot be removed whole ends it with the system's error. A missing
// folder is no failure.
Result<void> remove_game_folder(const std::filesystem::path& folder,
                                const std::filesystem::path& kept_to_the_end = {});

}  // namespace lk
