// Loose readers of the product web API's JSON: each field from the first of
// several accepted keys, values of the wrong kind skipped, never a failure.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "records/homepage.h"

namespace lk::homepage {

using Keys = std::initializer_list<std::string_view>;

// The reply's items: its "data" member (when it is an object with that key)
// or the reply itself, taken as an array, or as an object's "items" array.
std::vector<json::Value> json_items(const json::Value& reply);

std::optional<std::string> json_first_text(const json::Value& value, Keys keys);
std::optional<std::int64_t> json_first_i64(const json::Value& value, Keys keys);
std::optional<std::uint64_t> json_first_u64(const json::Value& value, Keys keys);

// The first project whose name or id, trimmed and lower-cased, is the game id.
std::optional<json::Value> find_project(const std::vector<json::Value>& projects, std::string_view game_id);

// Appends the nodes whose "path" equals the path (ASCII case ignored),
// depth-first, each node before its children.
void collect_menus_by_path(const std::vector<json::Value>& nodes, std::string_view path,
                           std::vector<json::Value>& found);

// The first matching menu that is not switched off ("isActive" 0), else the
// first match, else none.
std::optional<json::Value> find_menu_id(const std::vector<json::Value>& tree, std::string_view path);

// The site origins a link may be rebased from.
struct SiteOrigins {
  std::string product;  // https origin, no trailing slash
  std::string portal;
};

// A path is put on the site origin; a link on one of the known origins
// (https or http, followed by "/" or the end) is moved onto it; any other
// link stays as it is (trimmed).
std::string rebase_site_url(std::string_view link, std::string_view site_origin, const SiteOrigins& known);

// The post's address on the site for its category; the ids are percent-encoded.
std::string post_address(std::string_view site_origin, std::string_view game_id, std::string_view category,
                         std::string_view post_id);

// None when the item has no image, or its image is not an absolute http(s)
// address. A click link that is not one after rebasing is dropped.
std::optional<records::HomepageBanner> homepage_banner_from_json(const json::Value& item,
                                                                 std::string_view site_origin,
                                                                 const SiteOrigins& known);

// None when the item has no id. A thumbnail that is not an absolute http(s)
// address is dropped.
std::optional<records::HomepagePost> homepage_post_from_json(const json::Value& item,
                                                             std::string_view category,
                                                             std::string_view site_origin,
                                                             std::string_view game_id);

}  // namespace lk::homepage
