/*
 * Produces the demo home page's data as JSON text: projects, banners, the menu tree and posts,
 * plus one HTML page for links into the product site. The content is fixed in the code; callers
 * supply only the origin of the artwork, the post filters and the page's path. The category table
 * ties the parts together: the menu tree offers its menu ids, and a request for posts is led from
 * such an id back to a tag and so to a list.
 */
#include "demo_homepage.h"

#include <array>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "json/writer.h"

namespace lk::demo {
namespace {

using json::Value;

// One news category: menu_id and path appear in the menu tree, and tag selects the posts.
struct Category {
  std::string_view menu_id;
  std::string_view path;
  std::string_view tag;
  std::string_view title;
};

// A new row needs a matching branch in posts_of(), or its menu entry leads to an empty list. A row
// also lands under news in the menu unless its tag is "CHAMPIONSHIP".
constexpr std::array kCategories{
    Category{"menu-notice", "/community/news/notice", "NOTICE", "Notice"},
    Category{"menu-updates", "/community/news/updates", "UPDATES", "Update notes"},
    Category{"menu-championship", "/community/championship/notice", "CHAMPIONSHIP", "Championship"},
};

struct DemoPost {
  std::string_view id;
  std::string_view title;
  std::string_view summary;
  std::string_view created_at;
};

// The lists are static, so the returned reference outlives the call. An unknown or empty tag gets
// the empty list and not an error.
const std::vector<DemoPost>& posts_of(std::string_view tag) {
  static const std::vector<DemoPost> notices{
      {"101", "Welcome to the Emberwake demo", "Everything on this screen comes from the local demo server.",
       "2026-12-18T09:00:00Z"},
      {"102", "Server maintenance on the 24th",
       "The realms rest for two hours while the forges are rekindled.", "2026-12-16T10:30:00Z"},
      {"103", "Winter lantern festival", "Light a lantern in Cinderhold and receive a frost-touched cloak.",
       "2026-12-12T08:00:00Z"},
  };
  static const std::vector<DemoPost> updates{
      {"201", "Update 1.0.0: the Ashen Coast",
       "A new coastline, two dungeons and a rebalanced ember economy.", "2026-12-17T07:00:00Z"},
      {"202", "Hotfix notes", "Fixed lanterns that stayed lit after dawn.", "2026-12-10T12:00:00Z"},
  };
  static const std::vector<DemoPost> championships{
      {"301", "Ember Cup season 3 sign-ups", "Teams of three; the finals are streamed from Cinderhold.",
       "2026-12-15T18:00:00Z"},
      {"302", "Season 2 results", "Congratulations to the Kilnborn, champions of season 2.",
       "2026-11-30T20:00:00Z"},
  };
  static const std::vector<DemoPost> none;
  if (tag == "NOTICE") return notices;
  if (tag == "UPDATES") return updates;
  if (tag == "CHAMPIONSHIP") return championships;
  return none;
}

// Wraps the items as {"data":{"items":[...]}}, the shape shared by projects, banners and posts.
std::string listing(Value::Array items) {
  Value answer = Value::Object{};
  answer["data"]["items"] = std::move(items);
  return json::to_json(answer);
}

Value menu(std::string_view id, std::string_view path, Value::Array children = {}) {
  Value node = Value::Object{};
  node["menuId"] = id;
  node["path"] = path;
  node["isActive"] = 1;
  node["children"] = std::move(children);
  return node;
}

}  // namespace

std::string projects_answer() {
  Value project = Value::Object{};
  project["projectId"] = kDemoProjectId;
  project["packageName"] = "emberwake";
  project["name"] = "Emberwake";
  return listing({project});
}

// Titles and links are parallel arrays, so entry n of one belongs to entry n of the other. The
// links end in post ids 201, 103 and 301, which must stay in step with posts_of().
std::string banners_answer(const std::string& art_origin) {
  Value::Array banners;
  const std::array<std::string_view, 3> titles{"The Ashen Coast awaits", "Winter lantern festival",
                                               "Ember Cup season 3"};
  const std::array<std::string_view, 3> links{"/projects/emberwake/community/news/updates/201",
                                              "/projects/emberwake/community/news/notice/103",
                                              "/projects/emberwake/community/championship/notice/301"};
  for (std::size_t index = 0; index < titles.size(); ++index) {
    Value banner = Value::Object{};
    // Numbers start at 1 where the index starts at 0: the first banner is "banner-1", shows
    // banner_1.png and has sort order 1.
    const std::string number = std::to_string(index + 1);
    banner["bannerId"] = "banner-" + number;
    banner["projectId"] = kDemoProjectId;
    banner["title"] = titles[index];
    banner["imageUrl"] = art_origin + "/demo/art/banner_" + number + ".png";
    banner["clickUrl"] = links[index];
    banner["sortOrder"] = index + 1;
    banners.push_back(std::move(banner));
  }
  return listing(std::move(banners));
}

// Builds from the leaves up, because each node takes over its finished children: the categories
// are sorted into two groups, the groups become the children of the community node, and that node
// is the single root. Unlike the other answers, "data" is here the array itself, with no "items"
// inside.
std::string menu_tree_answer() {
  Value::Array news;
  Value::Array championship;
  for (const Category& category : kCategories) {
    Value node = menu(category.menu_id, category.path);
    if (category.tag == "CHAMPIONSHIP") {
      championship.push_back(std::move(node));
    } else {
      news.push_back(std::move(node));
    }
  }
  Value::Array community{menu("menu-news", "/community/news", std::move(news)),
                         menu("menu-championship-root", "/community/championship", std::move(championship))};
  Value answer = Value::Object{};
  answer["data"] = Value::Array{menu("menu-community", "/community", std::move(community))};
  return json::to_json(answer);
}

// A menu id takes precedence over a category tag. With neither of them the tag is empty, and the
// answer is a valid listing without items.
std::string posts_answer(const std::string& art_origin, const std::optional<std::string>& menu_id,
                         const std::optional<std::string>& category_tag) {
  std::string_view tag = category_tag ? std::string_view(*category_tag) : std::string_view();
  if (menu_id) {
    // Drops the tag from the request, so an unknown menu id gives no posts even when a valid
    // category tag came with it.
    tag = {};
    for (const Category& category : kCategories) {
      if (*menu_id == category.menu_id) tag = category.tag;
    }
  }
  Value::Array items;
  for (const DemoPost& post : posts_of(tag)) {
    Value item = Value::Object{};
    item["postId"] = post.id;
    item["title"] = post.title;
    item["summary"] = post.summary;
    item["createdAt"] = post.created_at;
    item["thumbnail"] = art_origin + "/demo/art/thumbnail.png";
    items.push_back(std::move(item));
  }
  return listing(std::move(items));
}

// The path becomes part of the HTML, so characters with a meaning there are replaced first; a path
// such as "/a<b" is then shown as typed and does not open a tag.
std::string site_page(const std::string& path) {
  std::string escaped;
  for (char character : path) {
    // Working through the path one character at a time means an ampersand added by one replacement
    // is not itself replaced again.
    switch (character) {
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '&':
        escaped += "&amp;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += character;
    }
  }
  return "<!doctype html><html><head><meta charset=\"utf-8\"><title>Emberwake (demo)</title></head>"
         "<body style=\"font-family:sans-serif;background:#1b1310;color:#f3e6d8;padding:3em\">"
         "<h1>Emberwake (demo)</h1><p>This page stands in for the product web site at <code>" +
         escaped + "</code>. The demo server has no real site behind it.</p></body></html>";
}

}  // namespace lk::demo
