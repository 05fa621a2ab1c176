// Reading a game folder's install log (records/install_log.h): what the
// installation created there, and so what its uninstall may remove.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "records/install_log.h"

namespace lk {

// The log's name in the game folder, beside the deployed uninstaller.
inline constexpr std::string_view kInstallLogName = "install-log.json";

std::filesystem::path install_log_path(const std::filesystem::path& game_folder);

// The names the game owns in its folder: its programs and its data folder.
// An installation without a log has these removed, and only these.
std::vector<std::string> game_owned_entry_names();

// The folder's install log; none when the folder holds none. A file that
// cannot be read, or is no install log, is an error. The file lies in a
// folder the user may write to: an entry that is absolute, climbs with
// "..", or fails the archive's entry-name rules is dropped, the others are
// answered once each, with "/" between their components.
Result<std::optional<records::InstallLog>> read_install_log(const std::filesystem::path& game_folder);

}  // namespace lk
