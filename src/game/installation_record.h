// The closing step of every successful installation, verification and
// update: the record in installed-games.json, the uninstaller copied into
// the game folder, the Windows uninstall entry, and the folder remembered as
// the default install path. Only the two files of the data folder can fail
// it; the uninstaller and the uninstall entry are best effort.
#pragma once

#include <string_view>

#include "base/result.h"
#include "config/app_config.h"
#include "records/game.h"

namespace lk {

// The record that an installation of `info` into `install_folder` leaves.
records::InstalledGameInfo installed_game_record(std::string_view install_folder,
                                                 const records::GameInfo& info);

// The uninstall entry's estimated size in KiB: the megabytes times 1024,
// saturating instead of wrapping.
std::uint64_t estimated_size_kib(std::uint64_t uncompressed_size_mb);

// In this order: the record, the game's program made startable (a failure is
// logged under "install.program.warning"), the uninstaller (a failure is
// logged under "install.uninstaller.warning"), the uninstall entry, the
// settings. What was written before a failure stays written.
Result<void> record_installed_game(const AppConfig& config, std::string_view install_folder,
                                   const records::GameInfo& info);

}  // namespace lk
