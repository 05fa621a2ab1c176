/*
 * Stores the facts of a finished installation and prepares its folder for later use.
 * record_installed_game() saves the record first and the settings last and returns a failure of
 * either; the steps between them cannot stop it. installed_game_record() and estimated_size_kib()
 * only compute values that it passes on.
 */
#include "game/installation_record.h"

#include <filesystem>
#include <limits>

#include "debug_log/debug_log.h"
#include "game/game_cdn.h"
#include "game/game_info.h"
#include "game/lookup/uninstall_entry.h"
#include "game/program_search.h"
#include "platform/files.h"
#include "stores/installed_games_store.h"
#include "stores/launcher_config_store.h"
#include "text/path_text.h"

namespace lk {

records::InstalledGameInfo installed_game_record(std::string_view install_folder,
                                                 const records::GameInfo& info) {
  records::InstalledGameInfo record;
  record.game_id = std::string(kGameId);
  record.install_path = std::string(install_folder);
  record.installed_version = info.version;
  record.executable_path =
      text::path_to_utf8(text::utf8_to_path(install_folder) / text::utf8_to_path(info.executable_name));
  return record;
}

std::uint64_t estimated_size_kib(std::uint64_t uncompressed_size_mb) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // Dividing the limit finds the overflow before it happens. The largest accepted input is
  // 18,014,398,509,481,983, whose product is 1024 below 2^64; one more would wrap to 0.
  if (uncompressed_size_mb > kMax / 1024) return kMax;
  return uncompressed_size_mb * 1024;
}

Result<void> record_installed_game(const AppConfig& config, std::string_view install_folder,
                                   const records::GameInfo& info) {
  if (Result<void> saved = save_installed_game(config, installed_game_record(install_folder, info)); !saved) {
    return saved;
  }
  // An archive made on Windows carries no execute bits, and a file that an
  // update adds is made without them: the game's program must stay startable.
  if (check_plain_remote_name("executableName", info.executable_name)) {
    // A program name that does not pass the check skips this step without a log line, and the
    // remaining steps still run.
    const std::filesystem::path program =
        text::utf8_to_path(install_folder) / text::utf8_to_path(info.executable_name);
    if (Result<void> startable = platform::make_startable(program); !startable) {
      debug_log(config, "install.program.warning",
                "failed to make the game program startable: " + startable.error().chain());
    }
  }
  if (Result<void> deployed = deploy_uninstaller(config, install_folder); !deployed) {
    debug_log(config, "install.uninstaller.warning",
              "failed to deploy game uninstaller: " + deployed.error().chain());
  }
  register_uninstall_entry(config, info.game_title, info.version, install_folder,
                           estimated_size_kib(info.uncompressed_size_mb));
  // The settings are read, changed in one field and written back, so the other settings survive.
  // If they cannot be read, nothing is written over them.
  Result<records::LauncherConfig> settings = read_launcher_config(config);
  if (!settings) return settings.error();
  settings->default_install_path = std::string(install_folder);
  return write_launcher_config(config, *settings);
}

}  // namespace lk
