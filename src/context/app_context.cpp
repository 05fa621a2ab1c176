/*
 * Builds the context only around an asset set that holds the entry page, because serve_asset falls
 * back to "/index.html" for paths with no record of their own.
 */
#include "context/app_context.h"

#include "context/content_policy.h"

namespace lk::context {

Result<AppContext> app_context(AssetSet assets) {
  if (assets.find("/index.html") == nullptr) return Error("the embedded page has no /index.html");
  return AppContext{Identity{}, WindowSettings{}, page_content_security_policy(), default_window_icon(),
                    assets};
}

}  // namespace lk::context
