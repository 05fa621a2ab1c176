// Removing an installed game: what its installation wrote in its folder
// (remove_installed_entries: the install log's entries, or without a log
// the names the game owns), its Windows uninstall entries, its record, its
// traces and the remembered default install folder.
//
// The recorded folder is resolved first (links and junctions), so the
// decision is made on the real folder. A drive root, the user's profile,
// another known folder or one of their parents is not touched (the debug
// log says why), while everything else of the installation is still
// removed. What the installation did not write stays, and the debug log
// says how many entries stayed and where ("uninstall.entries_kept"). A
// removal that fails keeps the record and the entries, so that a later
// uninstall can finish the work.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "config/app_config.h"

namespace lk {

// "failed to remove install folder: {}" with the system's error as cause.
Error remove_install_folder_context(std::string_view folder, Error cause);

// Fails with the stores' texts, "installed game not found", or
// "failed to remove install folder: {}".
Result<void> uninstall_installed_game(const AppConfig& config, std::string_view game_id);

}  // namespace lk
