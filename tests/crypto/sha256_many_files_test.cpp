#include "crypto/sha256_many_files.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "crypto/sha256.h"
#include "crypto/sha256_blocks.h"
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

  // Hashes m_files and `extra` (paths whose digest must stay empty), giving
  // a thread with `most_open` files open none for now.
  bool hash(const std::atomic<bool>& cancel, std::vector<File>* extra = nullptr,
            std::size_t most_open = kSha256LanesOrMore) {
    std::vector<File*> jobs;
    for (File& file : m_files)
      jobs.push_back(&file);
    if (extra)
      for (File& file : *extra)
        jobs.push_back(&file);
    std::size_t handed = 0;
    const NextFileDigestJob next = [&](std::size_t open) -> std::optional<FileDigestJob> {
      if (handed == jobs.size() || open >= most_open) return std::nullopt;
      File& file = *jobs[handed++];
      return FileDigestJob{file.path, &file.digest};
    };
    std::vector<std::uint8_t> buffer(sha256_many_files_buffer_bytes());
    return sha256_many_files_hex(next, buffer, cancel);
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

// Many small files of random sizes: lanes end and start at every step.
TEST_F(ManyFiles, ManySmallFilesOfRandomSizes) {
  write(random_sizes(300, 40'000, 5));
  ASSERT_TRUE(hash(m_not_cancelled));
  expect_all_digests();
}

// A thread given none for now asks again once one of its files is done,
// and only none with no file open ends its work.
TEST_F(ManyFiles, NoneForNowIsAskedAgainOnceAFileIsDone) {
  write(random_sizes(40, 100'000, 9));
  for (const std::size_t most_open : {std::size_t{1}, std::size_t{3}, std::size_t{9}}) {
    for (File& file : m_files)
      file.digest.clear();
    ASSERT_TRUE(hash(m_not_cancelled, nullptr, most_open)) << most_open;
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
// instead of counting as unreadable: every free descriptor below a lowered
// limit is taken but four.
TEST_F(ManyFiles, FilesWaitForADescriptorInsteadOfFailing) {
  write(std::vector<std::size_t>(40, 50'000));
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  int highest = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd"))
    highest = std::max(highest, std::stoi(entry.path().filename().string()));
  rlimit lowered = before;
  lowered.rlim_cur = static_cast<rlim_t>(highest + 64);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  std::vector<int> taken;
  for (int copy = ::dup(0); copy >= 0; copy = ::dup(0))
    taken.push_back(copy);
  for (int i = 0; i < 4 && !taken.empty(); ++i) {
    ::close(taken.back());
    taken.pop_back();
  }
  const bool done = hash(m_not_cancelled);
  for (int descriptor : taken)
    ::close(descriptor);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
  ASSERT_TRUE(done);
  expect_all_digests();
}
#endif

#ifdef LK_SHA256_BLOCKS
// The wide registers hash each lane's own message; lanes that are not wanted
// may read another lane's blocks.
TEST(Sha256Blocks, LanesAreIndependentAndMatchOneMessageAtATime) {
  if (!sha256_blocks_supported()) GTEST_SKIP() << "the processor lacks AVX-512 BW or the SHA extensions";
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
