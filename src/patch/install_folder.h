// The folder an installation goes into. The game gets a folder of its own,
// so that removing the game never reaches anything else: a chosen folder
// that holds other files (the user's own, or other games) gets the game in
// a sub-folder named as the mode's default install folder ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace lk {

// An install folder that is not an absolute path fails with "install folder
// must be an absolute path": the game would go into the working folder.
Result<void> check_absolute_install_folder(const std::string& folder);

// "Emberwake" in the mode "live", "Emberwake_Dev" in "dev",
// "Emberwake_Review" in any other mode.
std::string_view game_folder_name(std::string_view mode);

struct InstallFolder {
  std::string path;    // the real folder: links and junctions resolved
  bool empty = false;  // missing, empty, or holding nothing but the installation's own files
};

// Decided on the real folder, never on how its path is spelled: `folder`
// with its links and junctions resolved, when that is missing, empty, holds
// nothing but `own_files` (the installation's archive and partial
// download), or is already the game's own folder (holds_the_game_itself);
// otherwise its sub-folder game_folder_name(mode), resolved too, when that
// one qualifies so, and an error when it does not either.
Result<InstallFolder> choose_install_folder(const std::string& folder, std::string_view mode,
                                            const std::vector<std::string>& own_files);

}  // namespace lk
