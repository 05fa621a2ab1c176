/*
 * Maps a page address to an asset path and turns the asset lookup into an HTTP-style response,
 * where a failed lookup becomes a 404 carrying the error text.
 */
#include "shell/page/app_request.h"

#include <memory>

#include "context/asset_request.h"

namespace lk::shell::page {

std::optional<std::string> app_request_path(std::string_view address, std::string_view origin) {
  if (!origin.ends_with('/') || !address.starts_with(origin)) return std::nullopt;
  // Starting one character early keeps the origin's final slash, so the origin followed by
  // "a.js?v=1" gives "/a.js" once the next line cuts the query. Without "?" or "#" the search
  // yields npos and the path stays whole.
  std::string_view path = address.substr(origin.size() - 1);
  path = path.substr(0, path.find_first_of("?#"));
  return std::string(path);
}

AppResponse app_response(const context::AppContext& context, std::string_view path) {
  Result<context::ServedAsset> served = context::serve_asset(context.assets, path);
  if (!served) {
    return AppResponse{404,
                       "Not Found",
                       {{"Content-Type", "text/plain; charset=utf-8"}, {"X-Content-Type-Options", "nosniff"}},
                       std::make_shared<const std::string>(served.error().message())};
  }
  AppResponse response{200,
                       "OK",
                       {{"Content-Type", served->content_type}, {"X-Content-Type-Options", "nosniff"}},
                       std::move(served->body)};
  if (served->is_document())
    response.headers.emplace_back("Content-Security-Policy", context.content_security_policy);
  return response;
}

}  // namespace lk::shell::page
