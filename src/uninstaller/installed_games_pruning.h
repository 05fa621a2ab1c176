// The game's records in the launcher's installed-games files: one
// "installed-games.json" in the launcher's data folder "LKLauncher" (in the
// roaming application data) and in each of its sub-folders "review", "dev"
// and "live". Each is a JSON object keyed by game id; only the "installPath"
// of each member is read, and whole members are kept or dropped.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace lk::uninstaller {

// The launcher's data folder "LKLauncher"; none when the system gives no
// roaming application-data folder.
std::optional<std::filesystem::path> launcher_data_root();

// The four files, in the order they are pruned; empty without a data folder.
std::vector<std::filesystem::path> installed_games_files();

// True when the member is an object whose "installPath" is a string that
// is `install_dir` by the system's rule for letter case (on Windows the
// letters A to Z taken as a to z, on Linux byte for byte). No path
// normalisation: a trailing separator or the other slash makes another
// folder.
bool take_entry_for_install_dir(const json::Value& member, std::string_view install_dir);

// Removes the members that name `install_dir` from each file. A file that is
// missing, unreadable, not one JSON object, or holds no such member stays
// byte for byte; the others are rewritten atomically in the pretty form
// (keys in ascending byte order, two blanks of indentation). Write errors
// are ignored.
void prune_installed_games(std::string_view install_dir);

}  // namespace lk::uninstaller
