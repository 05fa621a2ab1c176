// create_app_state: reads the configuration, writes "app.start" to the debug
// log and builds the services, with no pending web sign-in and an idle
// operation state.
#pragma once

#include <memory>

#include "base/result.h"
#include "config/app_config.h"
#include "state/app_state.h"

namespace lk {

// Fails with the configuration's error, or with "failed to build HTTP
// client"; both stop the launcher.
Result<std::unique_ptr<AppState>> create_app_state(const ConfigSources& sources);

}  // namespace lk
