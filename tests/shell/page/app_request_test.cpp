/*
 * Checks how a request path becomes a response from a small in-memory asset set, and how a full
 * address is reduced to such a path. test_context builds a context from three short records, and
 * one table of paths runs through app_response against it. A second context that holds only a
 * script shows the 404 answer. The address test uses no context, just the origin.
 */
#include "shell/page/app_request.h"

#include <gtest/gtest.h>

#include <string>

namespace lk::shell::page {
namespace {

constexpr std::string_view k_origin = "https://lklauncher.example/";

// Braced characters keep a terminating zero out of sizeof: k_index is 3 bytes, so the body must be
// exactly "<p>".
const unsigned char k_index[] = {'<', 'p', '>'};
const unsigned char k_script[] = {'1', ';'};
const unsigned char k_style[] = {'p', '{', '}'};
const context::EmbeddedAsset k_records[] = {
    {"/app.js", k_script, sizeof k_script, sizeof k_script, context::Encoding::Identity},
    {"/index.html", k_index, sizeof k_index, sizeof k_index, context::Encoding::Identity},
    {"/style.css", k_style, sizeof k_style, sizeof k_style, context::Encoding::Identity},
};

context::AppContext test_context() {
  Result<context::AppContext> made = context::app_context(context::AssetSet(k_records));
  EXPECT_TRUE(made);
  // A policy set here gives the tables a known header value to compare with.
  made->content_security_policy = "default-src 'self'";
  return std::move(*made);
}

std::string header(const AppResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers)
    if (key == name) return value;
  // The marker keeps a missing header apart from one that is present but empty.
  return "<none>";
}

struct ServedCase {
  std::string_view path;
  std::string_view content_type;
  std::string_view body;
  std::string_view policy;
};

TEST(AppResponse, AnswersEveryPathFromTheAssetSetWithItsTypeAndPolicy) {
  const context::AppContext context = test_context();
  const ServedCase cases[] = {
      {"/", "text/html", "<p>", "default-src 'self'"},
      {"/index.html", "text/html", "<p>", "default-src 'self'"},
      {"/app.js", "text/javascript", "1;", "<none>"},
      {"/style.css", "text/css", "p{}", "<none>"},
      {"/%61pp.js", "text/javascript", "1;", "<none>"},
      {"/settings/profile", "text/html", "<p>", "default-src 'self'"},
  };
  for (const ServedCase& row : cases) {
    SCOPED_TRACE(row.path);
    AppResponse response = app_response(context, row.path);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.reason, "OK");
    // front() below needs at least one header.
    ASSERT_FALSE(response.headers.empty());
    EXPECT_EQ(response.headers.front(),
              (std::pair<std::string, std::string>("Content-Type", std::string(row.content_type))));
    EXPECT_EQ(header(response, "X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(header(response, "Content-Security-Policy"), row.policy);
    EXPECT_EQ(*response.body, row.body);
  }
}

TEST(AppResponse, IsNotFoundWhenTheSetHasNoPageForThePath) {
  static const context::EmbeddedAsset only_script[] = {
      {"/app.js", k_script, sizeof k_script, sizeof k_script, context::Encoding::Identity}};
  context::AppContext context = test_context();
  // Without index.html in the set there is no page to fall back on, so an unknown path ends in a
  // 404.
  context.assets = context::AssetSet(only_script);
  AppResponse response = app_response(context, "/missing");
  EXPECT_EQ(response.status, 404);
  EXPECT_EQ(response.reason, "Not Found");
  EXPECT_EQ(header(response, "Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(header(response, "Content-Security-Policy"), "<none>");
  EXPECT_EQ(*response.body, "the page has no index.html");
}

TEST(AppRequestPath, IsThePathOfAnAddressUnderTheOrigin) {
  // The query and the fragment are cut off, while "%20" stays encoded. The origin ends in a slash,
  // so the bare host and "lklauncher.example.evil" both fail to match it.
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"https://lklauncher.example/", "/"},
      {"https://lklauncher.example/index.html", "/index.html"},
      {"https://lklauncher.example/assets/app.js?v=3", "/assets/app.js"},
      {"https://lklauncher.example/a%20b#top", "/a%20b"},
      {"https://lklauncher.example", std::nullopt},
      {"https://lklauncher.example.evil/x", std::nullopt},
      {"http://lklauncher.example/x", std::nullopt},
      {"https://other.example/", std::nullopt},
  };
  for (const auto& [address, path] : cases) {
    SCOPED_TRACE(address);
    EXPECT_EQ(app_request_path(address, k_origin), path);
  }
}

}  // namespace
}  // namespace lk::shell::page
