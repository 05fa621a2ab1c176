// The commands that reach the system's folders and volumes: the system
// drive, a volume's free space, and showing the game's and the launcher's
// folders in the file manager.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "config/app_config.h"
#include "records/launcher_settings.h"
#include "shell/host.h"

namespace lk {

// `SystemDrive` trimmed, with one "\" appended unless it ends in a
// separator; otherwise the platform's default: the root of the current
// folder on Windows ("C:\"), the user's home folder on Linux ("/home/ana/").
Result<std::string> get_os_drive();

// The volume's figures; a folder that does not exist yet answers for its
// nearest existing parent.
Result<records::DiskSpaceInfo> get_disk_free_space(std::string_view path);

// "path does not exist: {}" when nothing is there; otherwise the folder
// goes to the host's file-manager opener.
Result<void> open_in_explorer(shell::Host& host, std::string_view path);

// The recorded install folder, else the default install path, else
// "game folder is not configured".
Result<void> open_game_folder(shell::Host& host, const AppConfig& config);

// The launcher's own folder, or "launcher folder is not available".
Result<void> open_launcher_folder(shell::Host& host, const AppConfig& config);

}  // namespace lk
