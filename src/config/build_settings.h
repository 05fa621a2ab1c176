// The server addresses compiled into the launcher. The defaults are the
// production hosts; a build can change them with the CMake cache variables
// LK_CDN_HOST, LK_WEB_HOST and LK_PORTAL_HOST, and the headless tool replaces
// them on its command line.
#pragma once

#include <string>

namespace lk {

struct BuildSettings {
  std::string cdn_origin;           // "https://host" of the content delivery network
  std::string product_site_origin;  // the product web site, no trailing slash
  std::string portal_site_origin;   // the game's site on the portal, no trailing slash
};

const BuildSettings& compiled_build_settings();

}  // namespace lk
