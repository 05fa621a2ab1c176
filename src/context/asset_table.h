// The embedded asset set: every file of the page, compiled into the program.
//
// The table is generated at build time by lk_embed_assets() (see
// cmake/LkEmbedAssets.cmake) from a folder; the program that calls it links
// the generated source, which defines embedded_assets(). Records are sorted
// by path, so a path is found by binary search.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace lk::context {

enum class Encoding { Identity, Brotli };

struct EmbeddedAsset {
  std::string_view path;        // "/" + path inside the folder, forward slashes
  const unsigned char* stored;  // the bytes as stored (compressed for Brotli)
  std::size_t stored_size;
  std::size_t size;  // the file's own size
  Encoding encoding;
};

using AssetTable = std::span<const EmbeddedAsset>;

// Defined by the source that lk_embed_assets() generates for a program.
AssetTable embedded_assets();

class AssetSet {
 public:
  // `table` must be sorted by path (the generator sorts it).
  explicit AssetSet(AssetTable table) : m_table(table) {}

  // The record stored under exactly `path` ("/index.html"), or nullptr.
  const EmbeddedAsset* find(std::string_view path) const;

  // The file's bytes, decompressed into a new buffer.
  static Result<std::string> contents(const EmbeddedAsset& asset);

  AssetTable records() const { return m_table; }

 private:
  AssetTable m_table;
};

}  // namespace lk::context
