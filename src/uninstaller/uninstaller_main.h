// purgewell: removes an installation of the game. Windows' list of installed
// programs (or the user) starts it from the game folder as "uninstall.exe";
// it moves itself to the temp folder first, asks for confirmation unless it
// runs silently, removes the game folder, and only once the folder is gone
// the game's uninstall entries, its traces outside the folder and its
// records in the launcher's installed-games files, so that a failed removal
// leaves everything needed to try again. It talks to the user only through
// message boxes and prints nothing.
//
// Exit codes: 0 when the game is removed, when the user declines, and when
// the first instance has handed over to its temporary copy; 1 when the copy
// cannot be made or started, when the folder is not a game folder, and when
// it cannot be removed.
#pragma once

#include <string>
#include <vector>

namespace lk::uninstaller {

// The whole run; `arguments` are the process's, the program's path first.
int uninstaller_main(const std::vector<std::string>& arguments);

}  // namespace lk::uninstaller
