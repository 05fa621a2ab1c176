// "fetch_homepage_content": the project's banners and its newest notices,
// update notes and championship posts from the product's web API. Remote
// failures never fail the command: they go into "error" or leave a list
// empty. Nothing is cached or written.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "commands/homepage_json.h"
#include "net/http_client.h"
#include "records/homepage.h"
#include "state/app_state.h"

namespace lk::homepage {

// Where one call reads from.
struct HomepageSources {
  std::string api_base;     // the web API's paths are appended to it
  std::string site_origin;  // the site of the signed-in provider
  SiteOrigins known_sites;
  std::shared_ptr<net::HttpClient> client;
};

// The argument "gameId" trimmed and lower-cased; "emberwake" when blank.
std::string normalize_game_id(std::string_view raw_game_id);

// LARKMOOR_API_BASE_URL, else API_SERVER_URL followed by "/api" (trailing
// slashes removed), else the product site's "/api".
std::string api_base_url(const EnvironmentReader& environment, std::string_view product_site_origin);

// The client of one call: the user agent "LKLauncher/1.0", a 10-second
// connect and a 20-second overall time-out, and a 4 MiB body cap, so a server
// that never answers cannot hold the call forever.
Result<std::shared_ptr<net::HttpClient>> make_homepage_client();

// Every request of the content, one after the other.
records::HomepageContent gather_homepage_content(const HomepageSources& sources, std::string_view game_id);

// The command body: chooses the site by the session's provider (else the
// last stored provider) and reads the API base from the environment.
Result<records::HomepageContent> fetch_homepage_content(const AppState& state, std::string_view raw_game_id);

}  // namespace lk::homepage
