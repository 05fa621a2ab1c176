// Which folder the uninstaller may remove. It removes only a folder in
// which the game-folder recognition sees the game (is_game_folder); a record
// in the launcher's installed-games files that names a folder is never
// enough. It never touches a protected folder (a relative path, a drive
// root, the profile, a known folder or a parent of one), the launcher's data
// folder or anything in it, a path with "." or ".." components, or a folder
// reached through a link (any component of the path being one). A missing
// folder has nothing to remove: only the protection applies to it, so that
// the entries that name it can still go.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lk::uninstaller {

// Why nothing may be done about `install_dir`, not even to the entries and
// records that name it, or none.
std::optional<std::string> reason_to_protect_install_dir(std::string_view install_dir);

// Why `install_dir` must not be removed: the protection above, or "not a
// game folder" for an existing folder without the game; none when it may
// go.
std::optional<std::string> reason_to_refuse_removal(std::string_view install_dir);

}  // namespace lk::uninstaller
