/*
 * Chooses a content type from the path's suffix first and from the leading bytes only when no
 * suffix matches. The result is a view of constant text, so it stays valid for the whole run.
 */
#include "context/content_type.h"

#include <array>
#include <utility>

namespace lk::context {
namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// PNG, JPEG and GIF have no entry in the suffix table, so such files are recognised by these bytes
// whatever their name.
constexpr std::array k_by_magic = {
    Pair{"\x89PNG\r\n\x1A\n", "image/png"},
    Pair{"\xFF\xD8\xFF", "image/jpeg"},
    Pair{"GIF8", "image/gif"},
};

// ServedAsset::is_document compares with exactly "text/html", so adding a charset to that value
// would stop pages from counting as documents.
constexpr std::array k_by_suffix = {
    Pair{".html", "text/html"},        Pair{".htm", "text/html"},    Pair{".js", "text/javascript"},
    Pair{".mjs", "text/javascript"},   Pair{".css", "text/css"},     Pair{".svg", "image/svg+xml"},
    Pair{".json", "application/json"}, Pair{".woff2", "font/woff2"}, Pair{".woff", "font/woff"},
    Pair{".ico", "image/x-icon"},      Pair{".txt", "text/plain"},   Pair{".webp", "image/webp"},
};

}  // namespace

std::string_view content_type_for(std::string_view path, std::string_view body) {
  for (const auto& [suffix, type] : k_by_suffix) {
    // The comparison is case-sensitive, so "A.HTML" does not match ".html" and goes on to the byte
    // check.
    if (path.ends_with(suffix)) return type;
  }
  for (const auto& [magic, type] : k_by_magic) {
    if (body.starts_with(magic)) return type;
  }
  return "application/octet-stream";
}

}  // namespace lk::context
