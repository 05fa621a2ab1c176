/*
 * Ties the three self-update records to the shared JSON templates. The version document is only
 * read and the progress only written. The check result goes both ways: it is written as text and
 * later read back from a command argument, so one schema has to serve both directions. Each reader
 * gives a complete record or an error.
 */
#include "records/launcher_update.h"

#include "records/json_form.h"

namespace lk::records {

Result<LauncherVersionInfo> deserialize_launcher_version_info(std::string_view text) {
  return from_json_text<LauncherVersionInfo>(text);
}

std::optional<std::size_t> launcher_version_info_field_index(std::string_view key) {
  return field_index<LauncherVersionInfo>(key);
}

std::string launcher_version_info_expecting() {
  return type_name<LauncherVersionInfo>();
}

std::string launcher_update_check_result_to_json(const LauncherUpdateCheckResult& result) {
  return to_json(result);
}

Result<LauncherUpdateCheckResult> launcher_update_check_result_from_command_arg(const json::Value& args) {
  return command_arg<LauncherUpdateCheckResult>(args, "apply_launcher_update", "check");
}

std::optional<std::size_t> launcher_update_check_result_field_index(std::string_view key) {
  return field_index<LauncherUpdateCheckResult>(key);
}

std::string launcher_update_check_result_expecting() {
  return type_name<LauncherUpdateCheckResult>();
}

std::string serialize_launcher_update_progress(const LauncherUpdateProgress& progress) {
  return to_json(progress);
}

}  // namespace lk::records
