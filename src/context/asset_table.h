// The embedded asset set: every file of the page, compiled into the program.
//
// The table is generated at build time by lk_embed_assets() (see
// cmake/LkEmbedAssets.cmake) from a folder; the program that calls it links
// the generated source, which defines embedded_assets(). Records are sorted
// by path, so a path is found by binary search. Page files are stored as one
// brotli stream each.
#pragma once

#include <cstddef>
#include <memory>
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

using AssetBytes = std::shared_ptr<const std::string>;

// The table and the files decoded so far. A file is decoded the first time
// it is asked for and kept for the life of the set; copies of the set share
// what has been decoded. Any thread may read it.
class AssetSet {
 public:
  // `table` must be sorted by path (the generator sorts it).
  explicit AssetSet(AssetTable table);

  // The record stored under exactly `path` ("/index.html"), or nullptr.
  const EmbeddedAsset* find(std::string_view path) const;

  // The file's bytes of one of this set's records, decoded once. A damaged
  // record fails every time and is never kept.
  Result<AssetBytes> contents(const EmbeddedAsset& asset) const;

  // The file's bytes, decompressed into a new buffer.
  static Result<std::string> decode(const EmbeddedAsset& asset);

  AssetTable records() const { return m_table; }

 private:
  struct Decoded;

  AssetTable m_table;
  std::shared_ptr<Decoded> m_decoded;
};

}  // namespace lk::context
