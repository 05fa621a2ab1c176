/*
 * Builds the launcher's state step by step: load the configuration, take over legacy data, log the
 * start, then create the services. Only a failed configuration load or game service ends this
 * early, with that step's own error; the results of the two legacy steps are dropped.
 */
#include "state/create_app_state.h"

#include "debug_log/debug_log.h"
#include "game/upkeep/legacy_import.h"
#include "text/path_text.h"

namespace lk {

Result<std::unique_ptr<AppState>> create_app_state(const ConfigSources& sources) {
  Result<AppConfig> config = load_app_config(sources);
  if (!config) return config.error();
  // Failures only mean that the take-over is tried again at the next start.
  (void)migrate_legacy_launcher(*config);
  (void)import_legacy_game(*config);
  debug_log(*config, "app.start",
            "mode=" + config->mode + ", auth_mode=" + std::string(auth_mode_name(*config)) +
                ", version=" + config->version + ", data_dir=" + text::path_to_utf8(config->data_dir) +
                ", log_path=" + text::path_to_utf8(debug_log_path(*config)));
  Result<GameService> game = new_game_service(clone_app_config(*config));
  if (!game) return game.error();
  AuthContext auth{clone_app_config(*config)};
  AppConfig process_config = clone_app_config(*config);
  LauncherUpdateService launcher_update = create_launcher_update_service(clone_app_config(*config));
  // The configuration itself is given away here, so each clone and each read of it has to come
  // before this line.
  return std::make_unique<AppState>(std::move(*config), std::move(auth), std::move(*game),
                                    std::move(process_config), std::move(launcher_update));
}

}  // namespace lk
