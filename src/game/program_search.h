// The helper programs that ship beside the launcher: where they are found,
// and the copy of the game uninstaller into the game folder.
//
// An installed launcher looks only in its own folder (the program itself,
// "bin/", "resources/bin/", "../Resources/bin/"), so a file dropped into the
// user's working folder can never be taken for one of our programs. A
// development build first tries the working tree's places, relative to the
// working folder. A candidate counts only when it is a regular file.
//
// The launcher folder is AppConfig::launcher_dir when set (the headless
// tool's --launcher-dir), otherwise the running program's own folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "config/app_config.h"

namespace lk {

// The places tried for the program file `file_name`, in order: the working
// tree's relative ones in development builds, then those in the launcher
// folder when it is known.
std::vector<std::filesystem::path> program_candidates(
    std::string_view file_name, const std::optional<std::filesystem::path>& launcher_folder);

// The launcher folder, or none when it cannot be determined.
std::optional<std::filesystem::path> launcher_install_dir(const AppConfig& config);

// The first candidate that is a regular file, as built (not made absolute).
std::optional<std::filesystem::path> find_uninstaller_program(const AppConfig& config);
std::optional<std::filesystem::path> find_updater_program(const AppConfig& config);

// The launcher's own uninstaller in the launcher folder, when it is a file.
std::optional<std::filesystem::path> find_launcher_uninstaller(const AppConfig& config);

// The uninstaller's file name in the game folder ("uninstall.exe" on Windows).
std::string deployed_uninstaller_name();

// Copies the game uninstaller into `install_folder` (created when missing),
// replacing an earlier copy. Fails with "purgewell.exe not found" (the
// platform's file name), the system's text when the folder cannot be made,
// or "failed to copy uninstaller from {} to {}" with the system's error as
// cause.
Result<void> deploy_uninstaller(const AppConfig& config, std::string_view install_folder);

}  // namespace lk
