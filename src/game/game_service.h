// GameService: what every game operation shares: its own copy of the
// configuration, the one HTTP client of all game requests, and the cancel
// flag that "cancel_game_operation" sets and the long operations clear and
// test.
#pragma once

#include <atomic>
#include <memory>

#include "base/result.h"
#include "config/app_config.h"
#include "net/http_client.h"

namespace lk {

struct GameService {
  AppConfig config;
  std::shared_ptr<net::HttpClient> client;
  std::shared_ptr<std::atomic<bool>> cancel_flag;
  // Set by "launch_game" from its running check until its watcher has seen
  // the game end, so two launches at the same moment start one game.
  std::shared_ptr<std::atomic<bool>> game_launched = std::make_shared<std::atomic<bool>>(false);
};

// The client: User-Agent "LKLauncher/1.0", connect time-out 10 s, read
// (idle) time-out 25 s, no overall time-out of its own. Fails with
// "failed to build HTTP client" (the transport's error as cause).
Result<GameService> new_game_service(AppConfig config);

}  // namespace lk
