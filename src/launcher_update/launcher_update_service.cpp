#include "launcher_update/launcher_update_service.h"

#include <chrono>

namespace lk {

LauncherUpdateService create_launcher_update_service(AppConfig config) {
  net::ClientSettings settings;
  settings.overall_timeout = std::chrono::seconds(60);
  Result<std::shared_ptr<net::HttpClient>> client = net::make_http_client(settings);
  if (!client) client = net::make_http_client({});
  return LauncherUpdateService{std::move(config), client ? std::move(*client) : nullptr};
}

}  // namespace lk
