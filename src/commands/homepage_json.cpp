/*
 * Reads the web API's loosely shaped JSON into homepage records. The json_first readers share
 * first_usable, which tries several spellings of a key, and the project, menu, banner and post
 * readers build on them. Missing or unusable data gives an empty list, nullopt or a default
 * instead of an error, so callers can skip one bad item and keep the rest. Links taken from a
 * reply pass an http check before they enter a record, and click links are first moved to the
 * chosen site.
 */
#include "commands/homepage_json.h"

#include <charconv>

#include "net/url.h"
#include "text/unicode_text.h"

namespace lk::homepage {
namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// Decimal digits with an optional sign ('-' only when allowed), nothing else.
template <typename Integer>
std::optional<Integer> parse_decimal(std::string_view text, bool allow_minus) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative && !allow_minus) return std::nullopt;
  std::string_view digits = text;
  if (negative || (!digits.empty() && digits.front() == '+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  // This check also refuses a second sign. In "+-7" the plus is already removed, and from_chars
  // would accept the remaining "-7" for a signed type.
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // from_chars reads a leading '-' but not a '+', so "-7" is passed whole and "+7" as "7".
  const std::string_view number = negative ? text : digits;
  Integer value = 0;
  const auto [end, failure] = std::from_chars(number.data(), number.data() + number.size(), value);
  // A number too large for Integer is refused, not clamped.
  if (failure != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

// Returns the first member that read can use. A key that is present but unusable does not end the
// search: for the keys "projectId" and "id", {"projectId": "x", "id": 5} read as a number gives 5.
template <typename Read>
auto first_usable(const json::Value& value, Keys keys, Read read) -> decltype(read(value)) {
  if (!value.is_object()) return std::nullopt;
  for (std::string_view key : keys) {
    const json::Value* member = value.find(key);
    if (member == nullptr) continue;
    if (auto usable = read(*member)) return usable;
  }
  return std::nullopt;
}

std::string folded_game_key(const json::Value& project, std::string_view key) {
  const std::optional<std::string> text = json_first_text(project, {key});
  return text ? text::unicode_lower(text::trim_unicode(*text)) : std::string();
}

bool is_switched_off(const json::Value& menu) {
  // A missing or unreadable flag gives nullopt, which does not equal 0, so such a menu counts as
  // switched on.
  return json_first_i64(menu, {"isActive", "is_active"}) == 0;
}

std::optional<std::string> http_link_or_none(std::optional<std::string> link) {
  // An absent or empty link passes through unchanged.
  if (link && !link->empty() && !net::is_absolute_http_url(*link)) return std::nullopt;
  return link;
}

// The origin is followed by the end of the link or by '/'.
bool starts_with_origin(std::string_view link, std::string_view origin) {
  // The character after the origin matters: an origin ending in "abc" must not match a link that
  // continues as "abcd". An empty origin is a prefix of every link, so it is ruled out first.
  return !origin.empty() && starts_with(link, origin) &&
         (link.size() == origin.size() || link[origin.size()] == '/');
}

std::string http_form_of(std::string_view https_origin) {
  return starts_with(https_origin, "https://") ? "http://" + std::string(https_origin.substr(8))
                                               : std::string(https_origin);
}

}  // namespace

std::vector<json::Value> json_items(const json::Value& reply) {
  // The list may be the reply itself or its "items", and either form may sit under "data". Once
  // "data" exists it is the only place searched, even if it holds no list.
  const json::Value* container = &reply;
  if (reply.is_object()) {
    if (const json::Value* data = reply.find("data")) container = data;
  }
  if (const json::Value::Array* elements = container->as_array()) return *elements;
  const json::Value* items = container->find("items");
  if (items != nullptr && items->is_array()) return *items->as_array();
  return {};
}

std::optional<std::string> json_first_text(const json::Value& value, Keys keys) {
  return first_usable(value, keys, [](const json::Value& member) -> std::optional<std::string> {
    if (const std::string* text = member.as_string()) return *text;
    // Unsigned is tried first, so ids above the signed 64-bit maximum keep their value; negative
    // numbers are left to the signed read.
    if (std::optional<std::uint64_t> natural = member.as_u64()) return std::to_string(*natural);
    if (std::optional<std::int64_t> integer = member.as_i64()) return std::to_string(*integer);
    return std::nullopt;
  });
}

std::optional<std::int64_t> json_first_i64(const json::Value& value, Keys keys) {
  return first_usable(value, keys, [](const json::Value& member) -> std::optional<std::int64_t> {
    if (const std::string* text = member.as_string()) return parse_decimal<std::int64_t>(*text, true);
    return member.as_i64();
  });
}

std::optional<std::uint64_t> json_first_u64(const json::Value& value, Keys keys) {
  return first_usable(value, keys, [](const json::Value& member) -> std::optional<std::uint64_t> {
    if (const std::string* text = member.as_string()) return parse_decimal<std::uint64_t>(*text, false);
    return member.as_u64();
  });
}

std::optional<json::Value> find_project(const std::vector<json::Value>& projects, std::string_view game_id) {
  // Every key of one project is tried before the next project, so an earlier project wins even if
  // a later one matches by an earlier key.
  for (const json::Value& project : projects) {
    for (std::string_view key : {"packageName", "projectName", "name", "id", "projectId"}) {
      if (folded_game_key(project, key) == game_id) return project;
    }
  }
  return std::nullopt;
}

// Appends matches in tree order, a parent before its children. Children are searched whether or
// not their parent matched.
void collect_menus_by_path(const std::vector<json::Value>& nodes, std::string_view path,
                           std::vector<json::Value>& found) {
  const std::string folded_path = text::ascii_lower(path);
  for (const json::Value& node : nodes) {
    const std::optional<std::string> node_path = json_first_text(node, {"path"});
    if (node_path && text::ascii_lower(*node_path) == folded_path) found.push_back(node);
    const json::Value* children = node.find("children");
    if (children != nullptr && children->is_array())
      collect_menus_by_path(*children->as_array(), path, found);
  }
}

std::optional<json::Value> find_menu_id(const std::vector<json::Value>& tree, std::string_view path) {
  std::vector<json::Value> matches;
  collect_menus_by_path(tree, path, matches);
  // A switched-on menu anywhere in the tree beats an earlier switched-off one. If all matches are
  // switched off, the first is still returned, so its id stays usable.
  for (const json::Value& menu : matches) {
    if (!is_switched_off(menu)) return menu;
  }
  if (!matches.empty()) return matches.front();
  return std::nullopt;
}

std::string rebase_site_url(std::string_view link, std::string_view site_origin, const SiteOrigins& known) {
  const std::string_view trimmed = text::trim_unicode(link);
  if (trimmed.empty()) return std::string();
  if (trimmed.front() == '/') return std::string(site_origin) + std::string(trimmed);
  // Links to either known site, in http or https form, move to site_origin with the rest kept: the
  // product origin plus "/shop" becomes the portal origin plus "/shop" when the portal is chosen.
  // Links elsewhere stay as they are.
  for (const std::string& origin :
       {known.product, http_form_of(known.product), known.portal, http_form_of(known.portal)}) {
    if (starts_with_origin(trimmed, origin))
      return std::string(site_origin) + std::string(trimmed.substr(origin.size()));
  }
  return std::string(trimmed);
}

std::string post_address(std::string_view site_origin, std::string_view game_id, std::string_view category,
                         std::string_view post_id) {
  // The default section, used for "notice" and any other category not tested below.
  std::string_view section = "/community/news/notice/";
  if (category == "championship") section = "/community/championship/notice/";
  if (category == "updates") section = "/community/news/updates/";
  return std::string(site_origin) + "/projects/" + net::encode_path_segment(game_id) + std::string(section) +
         net::encode_path_segment(post_id);
}

std::optional<records::HomepageBanner> homepage_banner_from_json(const json::Value& item,
                                                                 std::string_view site_origin,
                                                                 const SiteOrigins& known) {
  const std::optional<std::string> image = json_first_text(item, {"imageUrl", "image_url"});
  // The image is the one required field; the others have a fallback or stay unset.
  if (!image || !net::is_absolute_http_url(*image)) return std::nullopt;
  records::HomepageBanner banner;
  banner.banner_id = json_first_text(item, {"bannerId", "banner_id", "id"}).value_or(*image);
  banner.project_id = json_first_u64(item, {"projectId", "project_id"});
  banner.title = json_first_text(item, {"title"});
  banner.image_url = *image;
  if (std::optional<std::string> click = json_first_text(item, {"clickUrl", "click_url"})) {
    // Rebasing must come before the http check, because a relative link such as "/shop" is not
    // absolute until the site origin is put in front.
    banner.click_url = http_link_or_none(rebase_site_url(*click, site_origin, known));
  }
  banner.sort_order = json_first_i64(item, {"sortOrder", "sort_order"}).value_or(0);
  return banner;
}

std::optional<records::HomepagePost> homepage_post_from_json(const json::Value& item,
                                                             std::string_view category,
                                                             std::string_view site_origin,
                                                             std::string_view game_id) {
  const std::optional<std::string> id = json_first_text(item, {"postId", "post_id", "id"});
  // The post's address is built from its id, so a post without one is dropped.
  if (!id) return std::nullopt;
  records::HomepagePost post;
  post.id = *id;
  post.title = json_first_text(item, {"title"}).value_or("Untitled");
  post.summary = json_first_text(item, {"summary", "content"});
  post.category = std::string(category);
  // Creation time, else update time, else empty text; the value is passed on without being parsed
  // as a date.
  post.published_at = json_first_text(item, {"createdAt", "created_at"})
                          .value_or(json_first_text(item, {"updatedAt", "updated_at"}).value_or(""));
  post.url = post_address(site_origin, game_id, category, *id);
  // Unlike a click link, a thumbnail is not rebased, so a relative one is dropped.
  post.thumbnail = http_link_or_none(json_first_text(item, {"thumbnail"}));
  return post;
}

}  // namespace lk::homepage
