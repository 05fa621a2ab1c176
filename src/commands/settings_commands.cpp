/*
 * Answers small commands from AppConfig, the settings store and the debug log. Settings pass
 * straight to and from the store with its result unchanged, while the debug status and the build
 * identity are assembled afresh on each call. Cancelling is the one command here that touches
 * AppState.
 */
#include "commands/settings_commands.h"

#include "debug_log/debug_log.h"
#include "stores/launcher_config_store.h"
#include "text/path_text.h"
#include "text/unicode_text.h"

namespace lk {

Result<records::LauncherConfig> get_config(const AppConfig& config) {
  return read_launcher_config(config);
}

Result<void> set_config(const AppConfig& config, const records::LauncherConfig& settings) {
  return write_launcher_config(config, settings);
}

records::DebugStatus get_debug_status(const AppConfig& config) {
  records::DebugStatus status;
  status.enabled = is_debug_enabled(config);
  status.log_path = text::to_valid_utf8(text::path_to_utf8(debug_log_path(config)));
  status.mode = config.mode;
  return status;
}

Result<records::DebugStatus> set_debug_enabled(const AppConfig& config, bool enabled) {
  if (Result<void> marker = set_debug_marker(config, enabled); !marker) return marker.error();
  debug_log(config, "debug.toggle", enabled ? "enabled=true" : "enabled=false");
  // The status is read again instead of being built from `enabled`, so the answer is what
  // is_debug_enabled reports once the marker has changed.
  return get_debug_status(config);
}

records::BuildIdentity get_build_identity(const AppConfig& config) {
  records::BuildIdentity identity;
  identity.mode = config.mode;
  identity.auth_mode = config.web_sso ? records::AuthMode::web_sso : records::AuthMode::native;
  identity.version = config.version;
  identity.homepage_url = config.homepage_url;
  return identity;
}

void cancel_game_operation(AppState& state) {
  // The flag is raised before the state is reset, so a running operation can already see the
  // cancel when the state changes. The previous value is ignored, so cancelling twice does no
  // harm.
  state.game.cancel_flag->exchange(true, std::memory_order_seq_cst);
  reset_operation_state(state);
}

}  // namespace lk
