// The product web API's answers for the demo's homepage: one project, its
// banners, a menu tree with the three news categories, and a few posts in
// each, with artwork served by the demo server itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lk::demo {

inline constexpr std::uint64_t kDemoProjectId = 7;

// Answers of "/api/projects", "/api/projects/7/banners" and "/api/menus/tree".
std::string projects_answer();
std::string banners_answer(const std::string& art_origin);
std::string menu_tree_answer();

// Answer of "/api/posts" for the menu id or, without one, the category tag
// the launcher asks for; an unknown category gives an empty list.
std::string posts_answer(const std::string& art_origin, const std::optional<std::string>& menu_id,
                         const std::optional<std::string>& category_tag);

// A small page standing in for the product web site's pages that the
// launcher links to.
std::string site_page(const std::string& path);

}  // namespace lk::demo
