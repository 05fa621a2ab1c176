#include "crypto/sha256_many_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cpu/cpu_features.h"
#include "crypto/open_file_budget.h"
#include "crypto/sha256.h"
#include "crypto/sha256_blocks.h"
#include "support/scarce_descriptors.h"
#include "support/temp_dir.h"

namespace lk::crypto {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSha256LanesOrMore = 16;

std::vector<std::size_t> random_sizes(std::size_t count, std::size_t below, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < count; ++i)
    sizes.push_back(random() % below);
  return sizes;
}

// Files of the given sizes (random bytes), each with the digest libcrypto
// (or the system's hashing) gives and the one the many-file hashing gives.
class ManyFiles : public ::testing::Test {
 protected:
  struct File {
    fs::path path;
    std::string expected;
    std::string digest;
  };

  void write(const std::vector<std::size_t>& sizes) {
    std::mt19937_64 random(sizes.size());
    for (std::size_t size : sizes) {
      std::string bytes(size, '\0');
      for (char& byte : bytes)
        byte = static_cast<char>(random());
      const fs::path path = m_dir.path() / ("file" + std::to_string(m_files.size()));
      std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
      m_files.push_back({path, sha256_hex(bytes), ""});
    }
  }

  // Hashes m_files and `extra` (paths whose digest must stay empty) on
  // `threads` threads, all files handed out before the first starts, within
  // the budget given or the process's.
  bool hash(const std::atomic<bool>& cancel, std::vector<File>* extra = nullptr, std::size_t threads = 1,
            OpenFileBudget& budget = OpenFileBudget::of_process()) {
    FileHandOut files(threads, budget);
    for (File& file : m_files)
      files.add({file.path, &file.digest});
    if (extra)
      for (File& file : *extra)
        files.add({file.path, &file.digest});
    files.finish();
    std::atomic<bool> done{true};
    const auto work = [&] {
      std::vector<std::uint8_t> buffer(sha256_many_files_buffer_bytes());
      if (!sha256_many_files_hex(files, buffer, cancel)) done.store(false);
    };
    {
      std::vector<std::jthread> workers;
      for (std::size_t i = 1; i < threads; ++i)
        workers.emplace_back(work);
      work();
    }
    return done.load();
  }

  void expect_all_digests() const {
    for (const File& file : m_files)
      EXPECT_EQ(file.digest, file.expected)
          << file.path.filename() << " of " << fs::file_size(file.path) << " bytes";
  }

  test::TempDir m_dir;
  std::vector<File> m_files;
  const std::atomic<bool> m_not_cancelled{false};
};

// Sizes on each side of the padding's edges (55/56 bytes into a block) and
// of a lane's read piece (16 KiB), and a few long files: more files than
// lanes, so lanes take new files as others end, and the last few are hashed
// alone.
TEST_F(ManyFiles, EverySizeClassGivesTheReferenceDigest) {
  std::vector<std::size_t> sizes = {0,     1,     55,    56,    63,      64,        65,
                                    119,   120,   127,   128,   129,     1000,      4095,
                                    4096,  4097,  16383, 16384, 16385,   16439,     16440,
                                    16447, 16448, 32768, 32769, 100'000, 1'000'000, 3'000'001};
  write(sizes);
  ASSERT_TRUE(hash(m_not_cancelled));
  expect_all_digests();
}

// Sixteen long files of one size run side by side to the end; three run
// alone from the start.
TEST_F(ManyFiles, FullLanesAndFewFilesGiveTheReferenceDigest) {
  for (const std::size_t count : {std::size_t{16}, std::size_t{3}, std::size_t{1}}) {
    m_files.clear();
    write(std::vector<std::size_t>(count, 700'001));
    ASSERT_TRUE(hash(m_not_cancelled));
    expect_all_digests();
  }
}

// A thread given fewer files than would fill half its lanes (one each here,
// or a few on one thread) finishes them one after another in large pieces
// (128 KiB): sizes on each side of those pieces' edges and of the padding's,
// and a few large files, started side by side with many small ones or alone.
TEST_F(ManyFiles, FilesFinishedAloneGiveTheReferenceDigest) {
  constexpr std::size_t kPiece = 128 * 1024;
  const std::vector<std::size_t> sizes = {kPiece - 1,       kPiece,         kPiece + 1,     kPiece + 55,
                                          kPiece + 56,      kPiece + 64,    2 * kPiece - 9, 2 * kPiece + 63,
                                          3 * kPiece + 119, 5'000'000 + 17, 16'777'216};
  struct Case {
    std::size_t threads;
    std::size_t small_files;
  };
  for (const Case& c : {Case{sizes.size(), 0}, Case{1, 0}, Case{3, 0}, Case{1, 40}, Case{4, 100}}) {
    m_files.clear();
    write(sizes);
    write(random_sizes(c.small_files, 20'000, 3));
    ASSERT_TRUE(hash(m_not_cancelled, nullptr, c.threads)) << c.threads << " threads";
    expect_all_digests();
  }
}

// Many small files of random sizes: lanes end and start at every step.
TEST_F(ManyFiles, ManySmallFilesOfRandomSizes) {
  write(random_sizes(300, 40'000, 5));
  ASSERT_TRUE(hash(m_not_cancelled));
  expect_all_digests();
}

// A thread given none for now (its share of the files taken, or no room in
// the budget) asks again once one of its files is done, and only none with
// no file open ends its work; with several threads, those with nothing open
// wait for room instead.
TEST_F(ManyFiles, NoneForNowIsAskedAgainOnceAFileIsDone) {
  write(random_sizes(40, 100'000, 9));
  struct Case {
    std::size_t threads;
    std::size_t budget;
  };
  for (const Case c : {Case{1, 1}, Case{1, 3}, Case{9, 100}, Case{4, 2}, Case{8, 5}}) {
    SCOPED_TRACE(std::to_string(c.threads) + " threads, room for " + std::to_string(c.budget));
    for (File& file : m_files)
      file.digest.clear();
    OpenFileBudget budget(c.budget);
    ASSERT_TRUE(hash(m_not_cancelled, nullptr, c.threads, budget));
    expect_all_digests();
  }
}

TEST_F(ManyFiles, AFileThatCannotBeReadKeepsNoDigestAndTheOthersGoOn) {
  write({10, 70'000, 200});
  fs::create_directories(m_dir.path() / "folder");
  std::vector<File> unreadable = {{m_dir.path() / "absent", "", ""}, {m_dir.path() / "folder", "", ""}};
  ASSERT_TRUE(hash(m_not_cancelled, &unreadable));
  expect_all_digests();
  for (const File& file : unreadable)
    EXPECT_EQ(file.digest, "") << file.path.filename();
}

TEST_F(ManyFiles, ASetFlagStopsTheHashing) {
  write({100, 100'000});
  const std::atomic<bool> cancelled{true};
  EXPECT_FALSE(hash(cancelled));
  for (const File& file : m_files)
    EXPECT_EQ(file.digest, "");
}

#ifndef _WIN32
// With only a few descriptors left to the process, files wait for one
// instead of counting as unreadable, also with more threads than
// descriptors: every free descriptor below a lowered limit is taken but
// four.
TEST_F(ManyFiles, FilesWaitForADescriptorInsteadOfFailing) {
  for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    m_files.clear();
    write(std::vector<std::size_t>(40, 50'000));
    bool done = false;
    {
      const test::ScarceDescriptors scarce(4);
      ASSERT_TRUE(scarce.lowered());
      done = hash(m_not_cancelled, nullptr, threads);
    }
    ASSERT_TRUE(done);
    expect_all_digests();
  }
}
#endif

#ifdef LK_SHA256_BLOCKS
// The wide registers hash each lane's own message; lanes that are not wanted
// may read another lane's blocks.
TEST(Sha256Blocks, LanesAreIndependentAndMatchOneMessageAtATime) {
  if (!cpu::cpu_features().sha256_lanes())
    GTEST_SKIP() << "the processor lacks AVX-512 BW or the SHA extensions";
  constexpr std::size_t kBlocks = 5;
  std::vector<std::vector<std::uint8_t>> messages(kSha256Lanes, std::vector<std::uint8_t>(kBlocks * 64));
  std::mt19937 random(3);
  for (auto& message : messages)
    for (std::uint8_t& byte : message)
      byte = static_cast<std::uint8_t>(random());
  Sha256LaneStates states{};
  std::array<const std::uint8_t*, kSha256Lanes> data{};
  for (std::size_t lane = 0; lane < kSha256Lanes; ++lane) {
    states.set(lane, kSha256Start);
    data[lane] = messages[lane].data();
  }
  sha256_blocks_x16(states, data, kBlocks);
  for (std::size_t lane = 0; lane < kSha256Lanes; ++lane) {
    Sha256Words alone = kSha256Start;
    sha256_blocks_one(alone, messages[lane].data(), kBlocks);
    EXPECT_EQ(states.get(lane), alone) << "lane " << lane;
  }
}
#endif

}  // namespace
}  // namespace lk::crypto
