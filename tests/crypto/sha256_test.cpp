/*
 * Checks SHA-256 over memory, over input fed in pieces, and over files, against one table of
 * published digests. The hash object is fed by update and closed by a finish call, after which it
 * can be used again. The file functions must give the same digest whatever the read size, and they
 * report system errors through a Result. A cancelled run is a third outcome: a success that holds
 * no digest.
 */
#include "crypto/sha256.h"

#include "platform/os_error.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace lk::crypto {
namespace {

// The input is a std::string so that one row can be built as a million characters; the label
// stands in for it in failure messages.
struct Vector {
  const char* label;
  std::string input;
  const char* digest;
};

// FIPS 180-4 example messages and the long message of the NIST test set.
const Vector kVectors[] = {
    {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"896 bits",
     "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrs"
     "tnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {"one million a", std::string(1'000'000, 'a'),
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Sha256, StandardVectors) {
  for (const Vector& v : kVectors)
    EXPECT_EQ(sha256_hex(v.input), v.digest) << v.label;
}

TEST(Sha256, ChunkedInputEqualsOneShot) {
  // The sizes lie around the 64-byte block and around 55 bytes, the most that still leaves room
  // for the padding byte and the 8-byte length. 999'999 splits the long message into a huge piece
  // and a single byte.
  const std::size_t chunk_sizes[] = {1, 3, 55, 56, 63, 64, 65, 4096, 999'999};
  for (const Vector& v : kVectors) {
    for (std::size_t chunk : chunk_sizes) {
      Sha256 hash;
      // For the empty message the loop does not run, so this also covers finishing without an
      // update. The last piece is cut short by substr: 56 bytes in pieces of 55 give 55 and 1.
      for (std::size_t at = 0; at < v.input.size(); at += chunk) {
        hash.update(std::string_view(v.input).substr(at, chunk));
      }
      EXPECT_EQ(hash.finish_hex(), v.digest) << v.label << " in pieces of " << chunk;
    }
  }
}

TEST(Sha256, FinishStartsAfresh) {
  Sha256 hash;
  hash.update(std::string_view("something else"));
  hash.finish();
  hash.update(std::string_view("abc"));
  // Index 1 is the "abc" row, so the order of kVectors matters here. Had the first text remained,
  // the digest would cover both.
  EXPECT_EQ(hash.finish_hex(), kVectors[1].digest);
}

// Gives each test its own folder and removes it afterwards, even when an assertion ends the test
// early. The test's name and a random number keep runs at the same time apart.
class Sha256File : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder = std::filesystem::temp_directory_path() /
               ("lk-sha256-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                "-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(m_folder);
  }
  void TearDown() override { std::filesystem::remove_all(m_folder); }
  std::filesystem::path m_folder;
};

TEST_F(Sha256File, FileDigestMatchesTheVectorsAndSha256sum) {
  // Where the tool is missing, the comparison with the published digests still runs.
  const bool have_tool = std::system("command -v sha256sum >/dev/null 2>&1") == 0;
  for (const Vector& v : kVectors) {
    std::filesystem::path path = m_folder / "input";
    // The stream is a temporary, closed at the end of this statement, so the bytes are on file
    // before the hashing opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << v.input;
    // 7 does not divide 64, so blocks straddle the reads; 1 << 20 is larger than the longest
    // input.
    for (std::size_t chunk : {std::size_t{7}, std::size_t{65536}, std::size_t{1} << 20}) {
      Result<std::string> digest = sha256_file_hex(path, chunk);
      ASSERT_TRUE(digest) << digest.error().chain();
      EXPECT_EQ(*digest, v.digest) << v.label << " read in pieces of " << chunk;
    }
    if (have_tool) {
      std::string command = "sha256sum '" + path.string() + "' > '" + (m_folder / "sum").string() + "'";
      ASSERT_EQ(std::system(command.c_str()), 0);
      std::ifstream sum(m_folder / "sum");
      std::string tool_digest;
      // The tool prints the digest and then the file name; reading one word stops at the space.
      sum >> tool_digest;
      EXPECT_EQ(tool_digest, v.digest) << v.label;
    }
  }
}

// One buffer serves file after file; a set flag ends the hashing with none.
TEST_F(Sha256File, ACallersBufferServesManyFilesAndTheFlagStopsIt) {
  // Five bytes force many refills: the long message needs at least 200,000.
  std::vector<std::uint8_t> buffer(5);
  const std::atomic<bool> not_cancelled{false};
  for (const Vector& v : kVectors) {
    std::ofstream(m_folder / "input", std::ios::binary | std::ios::trunc) << v.input;
    Result<std::optional<std::string>> digest = sha256_file_hex(m_folder / "input", buffer, not_cancelled);
    ASSERT_TRUE(digest) << digest.error().chain();
    // The outer Result carries errors, the inner optional a cancelled run. "none" can equal no
    // digest, so an unexpected stop fails with a readable value.
    EXPECT_EQ(digest->value_or("none"), v.digest) << v.label;
  }
  const std::atomic<bool> cancelled{true};
  // The file from the last row is still there, so the empty result comes from the flag and not
  // from a failed opening.
  Result<std::optional<std::string>> stopped = sha256_file_hex(m_folder / "input", buffer, cancelled);
  ASSERT_TRUE(stopped);
  EXPECT_FALSE(stopped->has_value());
}

TEST_F(Sha256File, MissingFileGivesTheSystemError) {
  Result<std::string> digest = sha256_file_hex(m_folder / "absent");
  ASSERT_FALSE(digest);
  // Error 2 is "file not found" on both Linux and Windows. The text is taken from the system,
  // since its wording differs.
  EXPECT_NE(digest.error().chain().find("absent: " + platform::os_error(2).message()), std::string::npos)
      << digest.error().chain();
}

TEST_F(Sha256File, FolderGivesTheSystemError) {
  Result<std::string> digest = sha256_file_hex(m_folder);
  ASSERT_FALSE(digest);
  // Linux refuses the read (EISDIR), Windows the opening (access denied).
  EXPECT_NE(digest.error().chain().find(m_folder.string() + ": "), std::string::npos)
      << digest.error().chain();
  // The number is left open because the two systems fail with different codes.
  EXPECT_NE(digest.error().chain().find("(os error "), std::string::npos) << digest.error().chain();
}

}  // namespace
}  // namespace lk::crypto
