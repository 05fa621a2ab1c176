// LauncherUpdateService: the self-update's own copy of the configuration and
// its HTTP client (a 60-second deadline for a whole request).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "config/app_config.h"
#include "net/http_client.h"

namespace lk {

struct LauncherUpdateService {
  AppConfig config;
  std::shared_ptr<net::HttpClient> client;
};

// Never fails: when the 60-second client cannot be built, a client with the
// default settings is used; when not even that can be built, `client` stays
// empty and the update commands report the missing client.
LauncherUpdateService create_launcher_update_service(AppConfig config);

// The remote version document: launcher_cdn_base, the mode, "/" and
// launcher_version_file. The mode is percent-encoded as one path segment,
// so no mode can change the address's host or climb out of the folder.
std::string launcher_version_document_url(const AppConfig& config);

// The default launcher package of a version: launcher_cdn_base, the mode,
// "/", the version and "/VellumLauncher.zip", the mode and the version each
// percent-encoded as one path segment.
std::string default_launcher_zip_url(const AppConfig& config, std::string_view version);

}  // namespace lk
