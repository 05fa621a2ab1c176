/*
 * Builds the compiled server addresses on the first call and then returns the same read-only
 * object.
 */
#include "config/build_settings.h"

namespace lk {

const BuildSettings& compiled_build_settings() {
  static const BuildSettings settings{LK_CDN_HOST, LK_WEB_HOST, LK_PORTAL_HOST};
  return settings;
}

}  // namespace lk
