/*
 * Turns a request path into a table key, then tries a short list of candidates against the asset
 * set. The first record found decides the answer, and its content type is worked out from the
 * record's path and decoded bytes.
 */
#include "context/asset_request.h"

#include <array>

#include "context/content_type.h"
#include "context/percent_decode.h"

namespace lk::context {

namespace {

// "\" counts as "/", and a run of separators as one.
std::string normalise_separators(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (c == '\\') c = '/';
    if (c == '/' && out.ends_with('/')) continue;
    out += c;
  }
  return out;
}

}  // namespace

std::string asset_lookup_key(std::string_view request_path) {
  // Dropped before decoding, so an escaped slash at the end ("%2F") is not removed here.
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string decoded = percent_decode(request_path);
  if (decoded.empty()) decoded = "index.html";
  // The added "/" may double the one already in the path, and normalising merges them: "/a%5Cb/"
  // becomes "/a\b" once decoded, then "/a/b".
  return normalise_separators("/" + decoded);
}

Result<ServedAsset> serve_asset(const AssetSet& assets, std::string_view request_path) {
  std::string key = asset_lookup_key(request_path);
  // The third candidate is normalised again because the key can itself end in "/": for "//" the
  // key is "/", and joining would give "//index.html".
  const std::array<std::string, 4> candidates = {key, key + ".html",
                                                 normalise_separators(key + "/index.html"), "/index.html"};
  for (const std::string& candidate : candidates) {
    const EmbeddedAsset* asset = assets.find(candidate);
    if (asset == nullptr) continue;
    Result<AssetBytes> body = assets.contents(*asset);
    // A record that is found but cannot be decoded ends the search with its error; the later
    // candidates are not tried in its place.
    if (!body) return body.error();
    std::string type(content_type_for(asset->path, **body));
    return ServedAsset{std::string(asset->path), std::move(type), std::move(*body)};
  }
  return Error("the page has no index.html");
}

}  // namespace lk::context
