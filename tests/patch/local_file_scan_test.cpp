/*
 * Checks scan_listed_files against real files in temporary folders. The tests build a tree and a
 * manifest list, run the scan with a cancel flag and a thread count, and compare the returned path
 * and digest pairs with hashes of the same content. Results are gathered into maps, so the
 * comparisons don't depend on the order in which hashing threads finish.
 */
#include "patch/update/local_file_scan.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "crypto/sha256.h"
#include "support/links.h"
#include "support/scarce_descriptors.h"
#include "support/temp_dir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, std::string_view content) {
  fs::create_directories(path.parent_path());
  // The temporary stream is destroyed at the end of this statement, so the content is on disk
  // before the caller goes on. Binary mode keeps the byte count and digest equal to those of the
  // string.
  std::ofstream(path, std::ios::binary) << content;
}

records::ManifestFileEntry listed(std::string path) {
  // Digest and size stay empty and 0, so a digest found in a result can only come from hashing the
  // file itself.
  return {std::move(path), "", 0, false};
}

TEST(LocalFileScanTest, HashesOnlyListedFilesAsTheWalkFindsThem) {
  test::TempDir dir;
  const fs::path game = dir.path() / "game";
  write(game / "a.txt", "a");
  write(game / "Data/b.bin", "b");
  write(game / "Data/unlisted.bin", "u");
  write(dir.path() / "outside.txt", "o");
  LK_LINK_OR_SKIP(dir.path() / "outside.txt", game / "link.txt");
  LK_LINK_OR_SKIP(dir.path(), game / "linked-dir");
  // Both spellings of b.bin must lead to the one key "Data/b.bin". The link, the file behind the
  // linked folder and the absent none.txt must yield nothing, though outside.txt can be read
  // through the links.
  const std::vector<records::ManifestFileEntry> list = {listed("a.txt"),
                                                        listed("Data\\b.bin"),
                                                        listed("Data/b.bin"),
                                                        listed("link.txt"),
                                                        listed("linked-dir/outside.txt"),
                                                        listed("none.txt")};

  for (std::size_t threads : {1u, 8u}) {
    Result<std::vector<LocalFileHash>> scan =
        scan_listed_files(game, list, std::atomic<bool>(false), threads);
    ASSERT_TRUE(scan);
    std::map<std::string, std::string> found;
    for (const LocalFileHash& file : *scan)
      found[file.path] = file.sha256;
    const std::map<std::string, std::string> expected = {{"a.txt", crypto::sha256_hex("a")},
                                                         {"Data/b.bin", crypto::sha256_hex("b")}};
    EXPECT_EQ(found, expected) << threads << " threads";
  }
}

TEST(LocalFileScanTest, MissingFolderIsEmptyAndCancelStopsTheHashing) {
  test::TempDir dir;
  Result<std::vector<LocalFileHash>> none =
      scan_listed_files(dir.path() / "missing", {listed("a")}, std::atomic<bool>(false));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  // The flag is already true when the scan starts, so a 1 MiB file that exists and is listed must
  // end in an error, not in a short or empty list.
  write(dir.path() / "a", std::string(1 << 20, 'a'));
  Result<std::vector<LocalFileHash>> cancelled =
      scan_listed_files(dir.path(), {listed("a")}, std::atomic<bool>(true));
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().message(), "operation cancelled");
}

#ifndef _WIN32
// Several hashing threads and far fewer descriptors than files they would
// hold open: every file still gets its digest, none counts as unreadable
// (which would download an intact file again).
TEST(LocalFileScanTest, EveryFileIsHashedWhenDescriptorsRunShort) {
  test::TempDir dir;
  std::vector<records::ManifestFileEntry> list;
  std::map<std::string, std::string> expected;
  for (std::size_t i = 0; i < 200; ++i) {
    const std::string name = "file" + std::to_string(i);
    // Sizes run from 0 for file0 up to 69,872 for file176, then wrap: file177 has 70,269 % 70,000
    // = 269 bytes. Empty files and files of many lengths are thus covered.
    const std::string content(i * 397 % 70'000, static_cast<char>('a' + i % 26));
    write(dir.path() / name, content);
    list.push_back(listed(name));
    expected[name] = crypto::sha256_hex(content);
  }
  for (const std::size_t threads : {std::size_t{8}, std::size_t{16}}) {
    // The optional lets the result outlive the inner block, so the checks run after the descriptor
    // limit's object is gone.
    std::optional<Result<std::vector<LocalFileHash>>> scan;
    {
      const test::ScarceDescriptors scarce(4);
      ASSERT_TRUE(scarce.lowered());
      scan.emplace(scan_listed_files(dir.path(), list, std::atomic<bool>(false), threads));
    }
    ASSERT_TRUE(*scan);
    std::map<std::string, std::string> found;
    for (const LocalFileHash& file : **scan)
      found[file.path] = file.sha256;
    // Indexing found with a missing name gives an empty string, so a skipped file fails with its
    // name in the message.
    for (const auto& [name, digest] : expected)
      EXPECT_EQ(found[name], digest) << name << " with " << threads << " threads";
  }
}
#endif

}  // namespace
}  // namespace lk
