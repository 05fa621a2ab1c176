/*
 * Exercises the embedded file table at three levels: the generated records, the static decode of
 * one record, and an AssetSet that finds records and hands out decoded contents. decode makes a
 * new string at each call, while contents keeps one result that copies of the set and their
 * threads share. Damaged records are built by hand from good ones to show that both routes report
 * an error.
 */
#include "context/asset_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace lk::context {
namespace {

TEST(AssetTable, GeneratedTableHoldsEveryFixtureFileSortedAndCompressed) {
  AssetTable table = embedded_assets();
  // The count is fixed, so adding or removing a fixture file means changing it here.
  ASSERT_EQ(table.size(), 10U);
  EXPECT_TRUE(std::is_sorted(table.begin(), table.end(),
                             [](const EmbeddedAsset& a, const EmbeddedAsset& b) { return a.path < b.path; }));
  for (const EmbeddedAsset& asset : table) {
    EXPECT_EQ(asset.encoding, Encoding::Brotli) << asset.path;
    Result<std::string> body = AssetSet::decode(asset);
    ASSERT_TRUE(body) << asset.path;
    // The record's size is the decoded length, not the number of stored bytes.
    EXPECT_EQ(body->size(), asset.size) << asset.path;
  }
}

TEST(AssetTable, FindsExactPathsOnly) {
  AssetSet assets(embedded_assets());
  ASSERT_NE(assets.find("/vexa/close.svg"), nullptr);
  EXPECT_EQ(assets.find("/vexa/close.svg")->path, "/vexa/close.svg");
  EXPECT_EQ(assets.find("vexa/close.svg"), nullptr);
  // One character short of a real path: a prefix is no match.
  EXPECT_EQ(assets.find("/vexa/close.sv"), nullptr);
  EXPECT_EQ(assets.find("/zzz"), nullptr);
  EXPECT_EQ(assets.find(""), nullptr);
}

TEST(AssetTable, StoredBytesAreServedAsTheyAre) {
  static const unsigned char text[] = {'a', 'b', 'c'};
  EmbeddedAsset asset{"/x.txt", text, 3, 3, Encoding::Identity};
  Result<std::string> body = AssetSet::decode(asset);
  ASSERT_TRUE(body);
  EXPECT_EQ(*body, "abc");
}

TEST(AssetTable, DamagedStreamIsAnErrorNotGarbage) {
  AssetSet assets(embedded_assets());
  const EmbeddedAsset* good = assets.find("/index.html");
  ASSERT_NE(good, nullptr);
  // Half the stream with the right size: decoding runs out of input.
  const EmbeddedAsset truncated{good->path, good->stored, good->stored_size / 2, good->size,
                                Encoding::Brotli};
  // The stream is whole here, but it yields one byte fewer than the record promises, which must
  // count as damage too.
  const EmbeddedAsset wrong_size{good->path, good->stored, good->stored_size, good->size + 1,
                                 Encoding::Brotli};
  for (const EmbeddedAsset& damaged : {truncated, wrong_size}) {
    Result<std::string> body = AssetSet::decode(damaged);
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error().message(), "embedded asset /index.html is damaged");
  }
}

TEST(AssetTable, EachFileIsDecodedOnceAndSharedByEveryReaderAndCopy) {
  AssetSet assets(embedded_assets());
  const AssetSet copy = assets;
  const EmbeddedAsset* index = assets.find("/index.html");
  ASSERT_NE(index, nullptr);

  // Sized before the threads start, so each writes its own element and nothing reallocates under
  // them.
  std::vector<AssetBytes> seen(8);
  std::vector<std::thread> readers;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // A failed read becomes null and is checked after the joins. The index is captured by value
    // because the loop goes on changing it.
    readers.emplace_back(
        [&, i] { seen[i] = (i % 2 == 0 ? assets : copy).contents(*index).value_or(nullptr); });
  }
  for (std::thread& reader : readers)
    reader.join();

  ASSERT_NE(seen[0], nullptr);
  EXPECT_EQ(*seen[0], *AssetSet::decode(*index));
  // Compares the handles and not the text, so a second decoding with equal bytes would fail.
  for (const AssetBytes& bytes : seen)
    EXPECT_EQ(bytes, seen[0]);
  EXPECT_EQ(*assets.contents(*index), seen[0]);
}

TEST(AssetTable, DamagedRecordFailsEveryTimeAndRecordsOfOtherSetsAreRefused) {
  static const unsigned char junk[] = {0xff, 0xff, 0xff};
  static const EmbeddedAsset records[] = {{"/index.html", junk, 3, 10, Encoding::Brotli}};
  AssetSet assets(records);
  // The second attempt shows that a failure is not remembered as a usable result.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Result<AssetBytes> body = assets.contents(records[0]);
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error().message(), "embedded asset /index.html is damaged");
  }
  // The copy has equal fields but another address, so a matching path is not enough to belong to
  // the set.
  const EmbeddedAsset elsewhere = records[0];
  Result<AssetBytes> foreign = assets.contents(elsewhere);
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error().message(), "embedded asset /index.html is not in this set");
}

}  // namespace
}  // namespace lk::context
