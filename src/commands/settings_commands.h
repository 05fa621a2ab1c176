// The synchronous commands that answer from the configuration and the
// launcher's own state, or change the user's settings and the debug switch.
#pragma once

#include "base/result.h"
#include "config/app_config.h"
#include "records/launcher_settings.h"
#include "state/app_state.h"

namespace lk {

Result<records::LauncherConfig> get_config(const AppConfig& config);
Result<void> set_config(const AppConfig& config, const records::LauncherConfig& settings);

records::DebugStatus get_debug_status(const AppConfig& config);
// Writes or removes the marker, logs "debug.toggle", answers the switch in force.
Result<records::DebugStatus> set_debug_enabled(const AppConfig& config, bool enabled);

records::BuildIdentity get_build_identity(const AppConfig& config);

// Sets the cancel flag, then makes the operation state idle (or
// "cancelling" while an operation still holds it).
void cancel_game_operation(AppState& state);

}  // namespace lk
