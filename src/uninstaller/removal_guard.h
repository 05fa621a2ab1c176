// Which folder the uninstaller may remove. It removes only a game folder:
// one that holds the game (is_game_folder) or that a record in the
// launcher's installed-games files names, and never a protected folder (a
// relative path, a drive root, the profile, a known folder or a parent of
// one), the launcher's data folder or anything in it, a path with "." or
// ".." components, or a folder reached through a link (any component of the
// path being one). A missing folder has nothing to remove: only the
// protection applies to it, so that the entries that name it can still go.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lk::uninstaller {

// Why `install_dir` must not be removed, or none when it may be.
std::optional<std::string> reason_to_refuse_removal(std::string_view install_dir);

}  // namespace lk::uninstaller
