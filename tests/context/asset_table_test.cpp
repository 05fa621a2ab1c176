#include "context/asset_table.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace lk::context {
namespace {

TEST(AssetTable, GeneratedTableHoldsEveryFixtureFileSortedAndCompressed) {
  AssetTable table = embedded_assets();
  ASSERT_EQ(table.size(), 10U);
  EXPECT_TRUE(std::is_sorted(table.begin(), table.end(),
                             [](const EmbeddedAsset& a, const EmbeddedAsset& b) { return a.path < b.path; }));
  for (const EmbeddedAsset& asset : table) {
    EXPECT_EQ(asset.encoding, Encoding::Brotli) << asset.path;
    Result<std::string> body = AssetSet::contents(asset);
    ASSERT_TRUE(body) << asset.path;
    EXPECT_EQ(body->size(), asset.size) << asset.path;
  }
}

TEST(AssetTable, FindsExactPathsOnly) {
  AssetSet assets(embedded_assets());
  ASSERT_NE(assets.find("/vexa/close.svg"), nullptr);
  EXPECT_EQ(assets.find("/vexa/close.svg")->path, "/vexa/close.svg");
  EXPECT_EQ(assets.find("vexa/close.svg"), nullptr);
  EXPECT_EQ(assets.find("/vexa/close.sv"), nullptr);
  EXPECT_EQ(assets.find("/zzz"), nullptr);
  EXPECT_EQ(assets.find(""), nullptr);
}

TEST(AssetTable, StoredBytesAreServedAsTheyAre) {
  static const unsigned char text[] = {'a', 'b', 'c'};
  EmbeddedAsset asset{"/x.txt", text, 3, 3, Encoding::Identity};
  Result<std::string> body = AssetSet::contents(asset);
  ASSERT_TRUE(body);
  EXPECT_EQ(*body, "abc");
}

TEST(AssetTable, DamagedStreamIsAnErrorNotGarbage) {
  AssetSet assets(embedded_assets());
  const EmbeddedAsset* good = assets.find("/index.html");
  ASSERT_NE(good, nullptr);
  const EmbeddedAsset truncated{good->path, good->stored, good->stored_size / 2, good->size,
                                Encoding::Brotli};
  const EmbeddedAsset wrong_size{good->path, good->stored, good->stored_size, good->size + 1,
                                 Encoding::Brotli};
  for (const EmbeddedAsset& damaged : {truncated, wrong_size}) {
    Result<std::string> body = AssetSet::contents(damaged);
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error().message(), "embedded asset /index.html is damaged");
  }
}

}  // namespace
}  // namespace lk::context
