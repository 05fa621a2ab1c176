#include "context/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>

namespace lk::context {

const EmbeddedAsset* AssetSet::find(std::string_view path) const {
  auto hit =
      std::lower_bound(m_table.begin(), m_table.end(), path,
                       [](const EmbeddedAsset& asset, std::string_view key) { return asset.path < key; });
  if (hit == m_table.end() || hit->path != path) return nullptr;
  return &*hit;
}

Result<std::string> AssetSet::contents(const EmbeddedAsset& asset) {
  const char* stored = reinterpret_cast<const char*>(asset.stored);
  if (asset.encoding == Encoding::Identity) return std::string(stored, asset.stored_size);

  std::string out(asset.size, '\0');
  std::size_t decoded_size = out.size();
  BrotliDecoderResult result = BrotliDecoderDecompress(asset.stored_size, asset.stored, &decoded_size,
                                                       reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != asset.size) {
    return Error("embedded asset " + std::string(asset.path) + " is damaged");
  }
  return out;
}

}  // namespace lk::context
