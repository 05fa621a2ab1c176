// The answer of "fetch_homepage_content". Output only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "records/schema.h"

namespace lk::records {

// The id and image address start as empty texts, not as none, so the code that fills a banner has
// to set both.
struct HomepageBanner {
  std::string banner_id;  // the id in decimal, or the image address when the item has none
  std::optional<std::uint64_t> project_id;
  std::optional<std::string> title;
  std::string image_url;
  std::optional<std::string> click_url;
  // Signed, so an order below zero keeps its sign. The record only carries the number; the banners
  // are written in the order their list holds them.
  std::int64_t sort_order = 0;
};

template <>
struct Schema<HomepageBanner> {
  static constexpr std::string_view name = "HomepageBanner";
  // This order, not the struct's, decides the key order of the output. The two agree here, so a
  // new member belongs at the same place in both.
  static constexpr auto fields = std::tuple{
      field("bannerId", &HomepageBanner::banner_id), field("projectId", &HomepageBanner::project_id),
      field("title", &HomepageBanner::title),        field("imageUrl", &HomepageBanner::image_url),
      field("clickUrl", &HomepageBanner::click_url), field("sortOrder", &HomepageBanner::sort_order),
  };
};

// One type serves the three post lists of HomepageContent. The category is stored apart from the
// list that holds the post, so whoever fills the lists has to keep them in agreement.
struct HomepagePost {
  std::string id;
  std::string title;
  std::optional<std::string> summary;
  std::string category;  // "notice", "updates" or "championship"
  // Plain text that goes out as it was filled in; the type does not parse it as a date.
  std::string published_at;
  std::string url;
  std::optional<std::string> thumbnail;
};

template <>
struct Schema<HomepagePost> {
  static constexpr std::string_view name = "HomepagePost";
  // A member without an entry here still compiles but does not appear in the JSON.
  static constexpr auto fields = std::tuple{
      field("id", &HomepagePost::id),
      field("title", &HomepagePost::title),
      field("summary", &HomepagePost::summary),
      field("category", &HomepagePost::category),
      field("publishedAt", &HomepagePost::published_at),
      field("url", &HomepagePost::url),
      field("thumbnail", &HomepagePost::thumbnail),
  };
};

struct HomepageContent {
  std::optional<std::uint64_t> project_id;
  std::string project_slug;
  std::string homepage_url;
  std::vector<HomepageBanner> banners;
  std::vector<HomepagePost> notices;
  std::vector<HomepagePost> updates;
  std::vector<HomepagePost> championships;
  // Independent of the lists: an answer can carry an error text and content together, and setting
  // one does not clear the other.
  std::optional<std::string> error;
};

template <>
struct Schema<HomepageContent> {
  static constexpr std::string_view name = "HomepageContent";
  static constexpr auto fields = std::tuple{
      field("projectId", &HomepageContent::project_id),
      field("projectSlug", &HomepageContent::project_slug),
      field("homepageUrl", &HomepageContent::homepage_url),
      field("banners", &HomepageContent::banners),
      field("notices", &HomepageContent::notices),
      field("updates", &HomepageContent::updates),
      field("championships", &HomepageContent::championships),
      field("error", &HomepageContent::error),
  };
};

std::string homepage_content_to_json(const HomepageContent& content);
// Takes the bare number instead of a banner, so 5 gives the text 5 without a key.
std::string serialize_banner_sort_order_field(std::int64_t sort_order);

}  // namespace lk::records
