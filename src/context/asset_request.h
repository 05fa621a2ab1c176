// How the page's request for a path is answered from the asset set.
//
// The path is normalised as the page's links expect: one trailing "/" is
// dropped, percent escapes are decoded (bytes that are not UTF-8 become
// U+FFFD), "\" counts as "/" and repeated separators as one. The lookup then
// tries the path, the path + ".html", the path + "/index.html" and finally
// "/index.html", so every path under the origin gets the page.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "context/asset_table.h"

namespace lk::context {

struct ServedAsset {
  std::string path;  // the record that answered ("/index.html")
  std::string content_type;
  AssetBytes body;  // kept by the asset set; never null
  bool is_document() const { return content_type == "text/html"; }
};

// The table key for a request path (still percent-encoded, without query).
std::string asset_lookup_key(std::string_view request_path);

// Fails only when not even "/index.html" is in the set, or a record is damaged.
Result<ServedAsset> serve_asset(const AssetSet& assets, std::string_view request_path);

}  // namespace lk::context
