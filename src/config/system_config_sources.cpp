/*
 * Gathers the inputs for load_app_config from the running system. A failed folder lookup is not
 * reported here: roaming_app_data stays empty, and load_app_config turns that into its error.
 */
#include "config/app_config.h"
#include "platform/environment.h"
#include "platform/known_folders.h"

namespace lk {

ConfigSources system_config_sources() {
  ConfigSources sources;
  sources.environment = [](std::string_view name) { return platform::environment_text(name); };
  Result<std::filesystem::path> roaming = platform::known_folder(platform::KnownFolder::RoamingAppData);
  if (roaming) sources.roaming_app_data = std::move(*roaming);
  sources.servers = compiled_build_settings();
  return sources;
}

}  // namespace lk
