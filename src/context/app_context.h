// The application context: everything the shell needs before it can start
// the launcher, fixed at build time and read-only afterwards, so any thread
// may read it.
#pragma once

#include <string>

#include "base/result.h"
#include "context/asset_table.h"
#include "context/default_icon.h"
#include "context/identity.h"
#include "context/window_settings.h"

namespace lk::context {

struct AppContext {
  Identity identity;
  WindowSettings window;
  std::string content_security_policy;  // sent with every HTML document
  RgbaImage default_window_icon;
  AssetSet assets;
};

// Builds the context around the asset set (embedded_assets() in the
// launcher). Fails when the set has no entry document "/index.html".
Result<AppContext> app_context(AssetSet assets);

}  // namespace lk::context
