/*
 * Builds the HTTP client first and moves the configuration into the service only once that has
 * worked; a new service starts with its cancel flag cleared.
 */
#include "game/game_service.h"

#include <chrono>

namespace lk {

Result<GameService> new_game_service(AppConfig config) {
  net::ClientSettings settings;
  settings.user_agent = "LKLauncher/1.0";
  settings.connect_timeout = std::chrono::seconds(10);
  settings.idle_timeout = std::chrono::seconds(25);
  Result<std::shared_ptr<net::HttpClient>> client = net::make_http_client(settings);
  if (!client) return Error("failed to build HTTP client", client.error());
  return GameService{std::move(config), std::move(*client), std::make_shared<std::atomic<bool>>(false)};
}

}  // namespace lk
