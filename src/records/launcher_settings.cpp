/*
 * Connects the settings and status records to the shared JSON templates. The settings go both
 * ways: they are read from a whole file text or a command argument, and written pretty or in the
 * writer's default layout. The debug, build and disk answers are only written. No function keeps
 * state between calls.
 */
#include "records/launcher_settings.h"

#include "records/json_form.h"

namespace lk::records {

Result<LauncherConfig> deserialize_launcher_config(std::string_view text) {
  return from_json_text<LauncherConfig>(text);
}

Result<LauncherConfig> launcher_config_from_command_arg(const json::Value& args) {
  return command_arg<LauncherConfig>(args, "set_config", "config");
}

std::string launcher_config_expecting() {
  return type_name<LauncherConfig>();
}

// Matching is exact: "autoStart" gives 2, "autostart" gives none.
std::optional<std::size_t> launcher_config_field_index(std::string_view key) {
  return field_index<LauncherConfig>(key);
}

std::string serialize_launcher_config_pretty(const LauncherConfig& config) {
  return to_json_pretty(config);
}

std::string launcher_config_to_json(const LauncherConfig& config) {
  return to_json(config);
}

std::string debug_status_to_json(const DebugStatus& status) {
  return to_json(status);
}

std::string build_identity_to_json(const BuildIdentity& identity) {
  return to_json(identity);
}

std::string serialize_auth_mode_field(AuthMode mode) {
  return to_json(mode);
}

std::string disk_space_info_to_json(const DiskSpaceInfo& info) {
  return to_json(info);
}

}  // namespace lk::records
