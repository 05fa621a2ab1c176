/*
 * Finds embedded files by path and decodes each on demand. A caller gets a record from find and
 * passes it to contents, which uses the record's position in the table as its slot in the cache.
 * The cache sits behind a shared pointer and a mutex, so copies of the set fill and read the same
 * slots. Bodies are handed out as shared pointers to constant text, so they can be read without
 * the lock.
 */
#include "context/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <mutex>

namespace lk::context {

struct AssetSet::Decoded {
  std::mutex lock;
  std::vector<AssetBytes> bodies;  // by record index; empty until decoded
};

AssetSet::AssetSet(AssetTable table) : m_table(table), m_decoded(std::make_shared<Decoded>()) {
  // Sized once, one slot per record, and not resized afterwards, so a record's index stays valid.
  m_decoded->bodies.resize(table.size());
}

const EmbeddedAsset* AssetSet::find(std::string_view path) const {
  auto hit =
      std::lower_bound(m_table.begin(), m_table.end(), path,
                       [](const EmbeddedAsset& asset, std::string_view key) { return asset.path < key; });
  // lower_bound gives the first record not less than the path, which may be the end or a different
  // file, so both are ruled out before it is returned.
  if (hit == m_table.end() || hit->path != path) return nullptr;
  return &*hit;
}

Result<AssetBytes> AssetSet::contents(const EmbeddedAsset& asset) const {
  // The record is recognised by its address, not its path: a copy of a record is refused, since no
  // index could be derived from it.
  if (&asset < m_table.data() || &asset >= m_table.data() + m_table.size()) {
    return Error("embedded asset " + std::string(asset.path) + " is not in this set");
  }
  const auto index = static_cast<std::size_t>(&asset - m_table.data());
  {
    std::lock_guard<std::mutex> hold(m_decoded->lock);
    if (m_decoded->bodies[index]) return m_decoded->bodies[index];
  }
  // Decoded outside the lock, so other files are served meanwhile; when two
  // threads decode the same file, the first one kept wins.
  Result<std::string> body = decode(asset);
  if (!body) return body.error();
  auto decoded = std::make_shared<const std::string>(std::move(*body));
  std::lock_guard<std::mutex> hold(m_decoded->lock);
  // Another thread may have filled the slot during decoding; keeping its body means later callers
  // share one buffer.
  if (!m_decoded->bodies[index]) m_decoded->bodies[index] = std::move(decoded);
  return m_decoded->bodies[index];
}

Result<std::string> AssetSet::decode(const EmbeddedAsset& asset) {
  const char* stored = reinterpret_cast<const char*>(asset.stored);
  if (asset.encoding == Encoding::Identity) return std::string(stored, asset.stored_size);

  std::string out(asset.size, '\0');
  std::size_t decoded_size = out.size();
  BrotliDecoderResult result = BrotliDecoderDecompress(asset.stored_size, asset.stored, &decoded_size,
                                                       reinterpret_cast<std::uint8_t*>(out.data()));
  // The buffer has exactly the recorded size, so a longer stream does not finish with success and
  // a shorter one leaves decoded_size too small; both count as damaged.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != asset.size) {
    return Error("embedded asset " + std::string(asset.path) + " is damaged");
  }
  return out;
}

}  // namespace lk::context
