// AppConfig: the launcher's configuration, read once from the environment at
// start-up and never changed afterwards.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "config/build_settings.h"

namespace lk {

struct AppConfig {
  std::string mode;
  std::string version;
  std::string homepage_url;
  std::filesystem::path data_dir;
  std::string launcher_cdn_base;
  std::string launcher_version_file;
  std::string game_cdn_base;
  bool web_sso = false;
  bool sdk_test_mode = false;
  // The server addresses in force (the compiled ones unless a tool replaced
  // them); the homepage content reads its site origins from here.
  BuildSettings servers;
  // The folder searched for the programs that ship beside the launcher; none
  // means the running program's own folder.
  std::optional<std::filesystem::path> launcher_dir;
};

// Reads one environment variable; none when unset or not valid UTF-8.
using EnvironmentReader = std::function<std::optional<std::string>(std::string_view name)>;

struct ConfigSources {
  EnvironmentReader environment;
  // The roaming application-data folder; none when the system gives none.
  std::optional<std::filesystem::path> roaming_app_data;
  BuildSettings servers;
  std::optional<std::filesystem::path> launcher_dir;
};

// The sources of a real start: the process environment, the system's known
// folder and the compiled server addresses.
ConfigSources system_config_sources();

// Builds the configuration and creates the data folder.
Result<AppConfig> load_app_config(const ConfigSources& sources);

AppConfig clone_app_config(const AppConfig& config);

// The mode names a folder, a registry key suffix and a credential: "." and
// "..", path separators, ":" and control characters are refused. The empty
// mode is valid.
Result<void> check_mode_is_safe(std::string_view mode);

// The authentication mode as the build identity and the log write it.
std::string_view auth_mode_name(const AppConfig& config);

}  // namespace lk
