/*
 * Gathers the homepage in a chain of sequential requests: the project list yields the numeric
 * project id, which the banner, menu and post requests need. fetch_homepage_content chooses the
 * site, the API base and the client, and gather_homepage_content then runs the requests and fills
 * the record through the JSON readers. Without a project id the gathering stops early with an
 * error text; later failures keep whatever else could be read.
 */
#include "commands/homepage_content.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "auth/last_provider.h"
#include "json/reader.h"
#include "json/value.h"
#include "net/url.h"
#include "platform/environment.h"
#include "text/unicode_text.h"

namespace lk::homepage {
namespace {

// One post list: the tag to query by when no menu id is known, the name that selects the target
// list and the post address, and two menu paths tried in order.
struct Category {
  std::string_view tag;
  std::string_view name;
  std::string_view menu_path;
  std::string_view fallback_menu_path;
};

constexpr Category kCategories[] = {
    {"NOTICE", "notice", "/community/news/notice", "/community/notice"},
    {"UPDATES", "updates", "/community/news/updates", "/community/updates"},
    {"CHAMPIONSHIP", "championship", "/community/championship/notice", "/community/championship"},
};

// "/api//" becomes "/api"; text made only of slashes becomes empty.
std::string without_trailing_slashes(std::string text) {
  while (!text.empty() && text.back() == '/')
    text.pop_back();
  return text;
}

Result<json::Value> get_json(net::HttpClient& client, const std::string& address,
                             const std::vector<net::FormPair>& query) {
  const std::string url = query.empty() ? address : address + "?" + net::encode_form(query);
  Result<net::Response> response = client.fetch({.url = url});
  // gather_homepage_content passes on only message(), not the chain, so the cause's text is put
  // into the message as well as attached.
  if (!response)
    return Error("request failed for " + url + ": " + response.error().message(), response.error());
  // Only 4xx and 5xx statuses are failures here; a body with any other status is parsed as JSON.
  if (response->head.status >= 400 && response->head.status <= 599) return net::status_error(response->head);
  Result<json::Value> parsed = json::parse(response->body);
  if (!parsed) return Error("error decoding response body: " + parsed.error().message(), parsed.error());
  return parsed;
}

Result<std::vector<records::HomepagePost>> fetch_posts(const HomepageSources& sources,
                                                       const Category& category, std::string_view game_id,
                                                       std::uint64_t project_id,
                                                       const std::optional<std::string>& menu_id) {
  std::vector<net::FormPair> query{{"projectId", std::to_string(project_id)}, {"pageSize", "4"}};
  // The menu id replaces the category tag; the two are not sent together.
  if (menu_id) {
    query.emplace_back("menuId", *menu_id);
  } else {
    query.emplace_back("categoryTag", std::string(category.tag));
  }
  Result<json::Value> reply = get_json(*sources.client, sources.api_base + "/posts", query);
  if (!reply) return reply.error();
  std::vector<records::HomepagePost> posts;
  // Unusable items are skipped. The limit of four is only requested from the server; a longer
  // reply is not cut.
  for (const json::Value& item : json_items(*reply)) {
    if (std::optional<records::HomepagePost> post =
            homepage_post_from_json(item, category.name, sources.site_origin, game_id))
      posts.push_back(std::move(*post));
  }
  return posts;
}

std::vector<records::HomepageBanner> read_banners(const json::Value& reply, const HomepageSources& sources) {
  std::vector<records::HomepageBanner> banners;
  for (const json::Value& item : json_items(reply)) {
    if (std::optional<records::HomepageBanner> banner =
            homepage_banner_from_json(item, sources.site_origin, sources.known_sites))
      banners.push_back(std::move(*banner));
  }
  // The stable sort keeps banners with equal sort_order in the order the server sent them.
  std::stable_sort(banners.begin(), banners.end(),
                   [](const records::HomepageBanner& a, const records::HomepageBanner& b) {
                     return a.sort_order < b.sort_order;
                   });
  return banners;
}

std::optional<std::string> menu_id_for(const std::vector<json::Value>& tree, const Category& category) {
  // The fallback path is tried only when no menu has the main path. A switched-off menu, or one
  // without a usable id, still counts as found; in the latter case the caller queries by tag.
  std::optional<json::Value> menu = find_menu_id(tree, category.menu_path);
  if (!menu) menu = find_menu_id(tree, category.fallback_menu_path);
  return menu ? json_first_text(*menu, {"menuId", "menu_id"}) : std::nullopt;
}

// Returns a reference into content so that the caller can assign the list in place. The names must
// match those in kCategories, since any other name lands in notices.
std::vector<records::HomepagePost>& list_for(records::HomepageContent& content, const Category& category) {
  if (category.name == "updates") return content.updates;
  if (category.name == "championship") return content.championships;
  return content.notices;
}

}  // namespace

std::string normalize_game_id(std::string_view raw_game_id) {
  std::string game_id = text::unicode_lower(text::trim_unicode(raw_game_id));
  return game_id.empty() ? std::string("emberwake") : game_id;
}

std::string api_base_url(const EnvironmentReader& environment, std::string_view product_site_origin) {
  // This variable is taken as the complete base, while the next one gets "/api" added: "host/"
  // becomes "host/api".
  if (std::optional<std::string> base = environment("LARKMOOR_API_BASE_URL")) {
    return without_trailing_slashes(std::move(*base));
  }
  if (std::optional<std::string> server = environment("API_SERVER_URL")) {
    return without_trailing_slashes(std::move(*server)) + "/api";
  }
  return std::string(product_site_origin) + "/api";
}

Result<std::shared_ptr<net::HttpClient>> make_homepage_client() {
  net::ClientSettings settings;
  settings.user_agent = "LKLauncher/1.0";
  settings.connect_timeout = std::chrono::seconds(10);
  settings.overall_timeout = std::chrono::seconds(20);
  settings.max_body_bytes = 4u * 1024u * 1024u;
  return net::make_http_client(settings);
}

// game_id must already be normalized, because find_project compares it with trimmed, lower-cased
// project fields.
records::HomepageContent gather_homepage_content(const HomepageSources& sources, std::string_view game_id) {
  records::HomepageContent content;
  content.project_slug = std::string(game_id);
  content.homepage_url = sources.site_origin + "/projects/" + net::encode_path_segment(game_id);

  Result<json::Value> projects =
      get_json(*sources.client, sources.api_base + "/projects", {{"pageSize", "10"}});
  if (!projects) {
    content.error = projects.error().message();
    return content;
  }
  // Only this one reply is searched; no further page is requested.
  const std::optional<json::Value> project = find_project(json_items(*projects), game_id);
  if (!project) {
    content.error = "project not found: " + std::string(game_id);
    return content;
  }
  // The first key with a usable value wins, and an id sent as text, such as "42", is accepted.
  const std::optional<std::uint64_t> project_id =
      json_first_u64(*project, {"projectId", "project_id", "seq", "id"});
  if (!project_id) {
    content.error = "project id not found: " + std::string(game_id);
    return content;
  }
  content.project_id = project_id;
  const std::string project_text = std::to_string(*project_id);

  Result<json::Value> banners = get_json(
      *sources.client, sources.api_base + "/projects/" + project_text + "/banners", {{"isActive", "1"}});
  // A banner failure is noted, but the posts are still fetched, so an error can stand beside
  // filled lists.
  if (banners) {
    content.banners = read_banners(*banners, sources);
  } else {
    content.error = banners.error().message();
  }

  Result<json::Value> menus =
      get_json(*sources.client, sources.api_base + "/menus/tree", {{"projectId", project_text}});
  // Without a menu tree the loop still runs, and each category is queried by its tag.
  const std::vector<json::Value> tree = menus ? json_items(*menus) : std::vector<json::Value>();
  for (const Category& category : kCategories) {
    Result<std::vector<records::HomepagePost>> posts =
        fetch_posts(sources, category, game_id, *project_id, menu_id_for(tree, category));
    // A failed category leaves its own list empty and records no error.
    if (posts) list_for(content, category) = std::move(*posts);
  }
  return content;
}

Result<records::HomepageContent> fetch_homepage_content(const AppState& state, std::string_view raw_game_id) {
  const std::string game_id = normalize_game_id(raw_game_id);
  std::optional<records::AuthProvider> provider;
  if (std::optional<records::AuthSession> session = current_session(state.auth)) provider = session->provider;
  // The stored provider counts only when there is no current session.
  if (!provider) provider = read_last_provider(state.config);
  const BuildSettings& servers = state.config.servers;
  const SiteOrigins known{servers.product_site_origin, servers.portal_site_origin};

  Result<std::shared_ptr<net::HttpClient>> client = make_homepage_client();
  if (!client) return client.error();
  const EnvironmentReader environment = [](std::string_view name) {
    return platform::environment_text(name);
  };
  // Any provider other than quenby, including none at all, gets the product site. The API base
  // does not depend on the provider.
  HomepageSources sources{api_base_url(environment, servers.product_site_origin),
                          provider == records::AuthProvider::quenby ? known.portal : known.product, known,
                          std::move(*client)};
  return gather_homepage_content(sources, game_id);
}

}  // namespace lk::homepage
