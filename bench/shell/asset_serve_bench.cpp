// Serves every file of the embedded page as the web view asks for them and
// prints "<stored bytes> <file bytes> <best nanoseconds for all files>
// <nanoseconds of the first round>". Built once with the files stored as they
// are and once brotli-compressed; the first round decodes, later rounds
// serve the kept bytes.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>

#include "context/asset_request.h"

int main() {
  lk::context::AssetSet assets(lk::context::embedded_assets());
  std::uint64_t stored = 0;
  std::uint64_t size = 0;
  for (const lk::context::EmbeddedAsset& asset : assets.records()) {
    stored += asset.stored_size;
    size += asset.size;
  }
  auto best = std::chrono::nanoseconds::max();
  auto first = std::chrono::nanoseconds::zero();
  std::uint64_t served_bytes = 0;
  for (int round = 0; round < 200; ++round) {
    auto start = std::chrono::steady_clock::now();
    for (const lk::context::EmbeddedAsset& asset : assets.records()) {
      lk::Result<lk::context::ServedAsset> served = lk::context::serve_asset(assets, asset.path);
      if (!served) return 1;
      served_bytes += served->body->size();
    }
    const auto took = std::chrono::steady_clock::now() - start;
    if (round == 0) first = took;
    best = std::min(best, took);
  }
  if (served_bytes != size * 200) return 1;
  std::cout << stored << ' ' << size << ' ' << best.count() << ' ' << first.count() << '\n';
  return 0;
}
