// The answers of both desktop hosts to the page's requests under the app
// origin, always from the embedded asset set, never from disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "context/app_context.h"

namespace lk::shell::page {

struct AppResponse {
  int status = 200;                                          // 200, or 404 when the set cannot answer
  std::string reason;                                        // "OK", "Not Found"
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Type first
  context::AssetBytes body;                                  // never null; the error's text for a 404
};

// The path of `address` (still percent-encoded, without query or fragment)
// when it lies under `origin` ("https://lklauncher.example/"), else nullopt.
std::optional<std::string> app_request_path(std::string_view address, std::string_view origin);

// The answer to a request for `path`: the asset with its content type, no
// sniffing, and the context's Content-Security-Policy on HTML documents.
AppResponse app_response(const context::AppContext& context, std::string_view path);

}  // namespace lk::shell::page
