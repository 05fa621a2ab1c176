// LauncherUpdateService: the self-update's own copy of the configuration and
// its HTTP client (a 60-second deadline for a whole request).
#pragma once

#include <memory>

#include "lib/app_config.h"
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

}  // namespace lk
