// The demo server's routes: every address the launcher and its page read
// from the content delivery network and the product web site, answered from
// the demo content.
#pragma once

#include <cstddef>
#include <string>

#include "demo_art.h"
#include "demo_game.h"
#include "demo_launcher_update.h"

namespace httplib {
class Server;
}

namespace lk::demo {

struct DemoSite {
  std::string origin;  // "http://127.0.0.1:PORT"
  DemoGame game;
  std::string launcher_version;                   // answered as the newest launcher, so no update is offered
  DemoLauncherUpdate* launcher_update = nullptr;  // a newer launcher offered once, when set
  DemoArt art;
  std::size_t archive_bytes_per_second = 0;  // 0: as fast as the connection goes
};

// Registers the routes on `server`; `site` must outlive it.
void add_demo_routes(httplib::Server& server, const DemoSite& site);

}  // namespace lk::demo
