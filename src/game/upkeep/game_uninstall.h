// Removing an installed game: its folder, its Windows uninstall entries, its
// record, its traces and the remembered default install folder.
//
// A folder is removed only when it is a game folder and not one the user
// keeps other things in: a drive root, the user's profile, another known
// folder or one of their parents stays on disk (and the debug log says
// why), while everything else of the installation is still removed. A
// game folder that cannot be removed keeps the record and the entries, so
// that a later uninstall can finish the work.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "config/app_config.h"

namespace lk {

// Why the folder must stay on disk, or none when it may be removed.
std::optional<std::string> reason_to_keep_folder(const std::filesystem::path& folder);

// "failed to remove install folder: {}" with the system's error as cause.
Error remove_install_folder_context(std::string_view folder, Error cause);

// Fails with the stores' texts, "installed game not found", or
// "failed to remove install folder: {}".
Result<void> uninstall_installed_game(const AppConfig& config, std::string_view game_id);

}  // namespace lk
