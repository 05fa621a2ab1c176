#include "patch/files/partial_file.h"

#include <csignal>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "file_fixture.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

using test::write_text;

std::string content_of(const fs::path& path) {
  return platform::read_file(path).value_or("<unreadable>");
}

// Small pieces wait in the buffer, large ones go straight through: the file
// holds them in their order whatever their sizes.
TEST(PartialFileTest, PiecesReachTheFileInTheirOrder) {
  lk::test::TempDir temp;
  const fs::path path = temp.path() / "game.zip.part";
  const std::vector<std::string> pieces = {
      "a", std::string(70'000, 'b'), "cc", std::string(1'100'000, 'd'), std::string(65'535, 'e'), "f"};
  Result<PartialFile> file = PartialFile::open(path, PartialFile::Open::create_empty);
  ASSERT_TRUE(file) << file.error().message();
  std::string expected;
  for (const std::string& piece : pieces) {
    ASSERT_TRUE(file->append(piece));
    expected += piece;
  }
  ASSERT_TRUE(file->close());
  EXPECT_EQ(content_of(path), expected);
}

// Pieces of every size across many of the writing thread's pieces (1 MiB),
// closed or only dropped: the file holds every byte in its order.
TEST(PartialFileTest, ManyPiecesReachTheFileInTheirOrderClosedOrDropped) {
  std::mt19937 random(11);
  std::vector<std::string> pieces;
  for (std::size_t i = 0; i < 60; ++i)
    pieces.emplace_back(random() % 300'000 + (i % 7 == 0 ? 1'048'576 : 0), static_cast<char>('a' + i % 26));
  const std::string expected = std::accumulate(pieces.begin(), pieces.end(), std::string());
  for (const bool closed : {true, false}) {
    lk::test::TempDir temp;
    const fs::path path = temp.path() / "game.zip.part";
    {
      Result<PartialFile> file = PartialFile::open(path, PartialFile::Open::create_empty);
      ASSERT_TRUE(file) << file.error().message();
      for (const std::string& piece : pieces)
        ASSERT_TRUE(file->append(piece));
      if (closed) {
        ASSERT_TRUE(file->close());
      }
    }
    EXPECT_TRUE(content_of(path) == expected) << (closed ? "closed" : "dropped");
  }
}

#ifndef _WIN32
// In a child process: appends 4 MiB past a file size limit of 1 MiB; exits
// 0 when an append or the close failed.
[[noreturn]] void write_past_a_size_limit(const fs::path& path) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{1 << 20, 1 << 20};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(2);
  Result<PartialFile> file = PartialFile::open(path, PartialFile::Open::create_empty);
  if (!file) std::_Exit(3);
  bool failed = false;
  for (int i = 0; i < 64 && !failed; ++i)
    failed = !file->append(std::string(64 * 1024, 'x'));
  failed = !file->close() || failed;
  std::_Exit(failed ? 0 : 1);
}

// A write the system refuses fails a later append or the close.
TEST(PartialFileDeathTest, AFailedWriteIsTold) {
  lk::test::TempDir temp;
  EXPECT_EXIT(write_past_a_size_limit(temp.path() / "game.zip.part"), ::testing::ExitedWithCode(0), "");
}
#endif

TEST(PartialFileTest, OpensAppendingOrEmpty) {
  struct Case {
    const char* name;
    PartialFile::Open how;
    const char* expected;
  };
  for (const Case& row : {Case{"append", PartialFile::Open::append_existing, "first part|second part"},
                          Case{"create", PartialFile::Open::create_empty, "second part"}}) {
    lk::test::TempDir temp;
    const fs::path path = temp.path() / "game.zip.part";
    write_text(path, "first part|");
    {
      Result<PartialFile> file = PartialFile::open(path, row.how);
      ASSERT_TRUE(file) << row.name << ": " << file.error().message();
      ASSERT_TRUE(file->append("second part"));
      // Dropped without close(): the buffer is written all the same.
    }
    EXPECT_EQ(content_of(path), row.expected) << row.name;
  }
}

TEST(PartialFileTest, AppendingToAVanishedFileFails) {
  lk::test::TempDir temp;
  Result<PartialFile> file = PartialFile::open(temp.path() / "gone.part", PartialFile::Open::append_existing);
  ASSERT_FALSE(file);
  EXPECT_THAT(file.error().message(), ::testing::EndsWith("(os error 2)"));
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

// A link in the partial file's place is refused when resuming and replaced
// by a file of its own when starting afresh; its target is never written.
TEST(PartialFileTest, NeverWritesThroughALink) {
  lk::test::TempDir temp;
  const fs::path target = temp.path() / "elsewhere";
  const fs::path path = temp.path() / "game.zip.part";
  if (!test::make_link_to_kept_file(target, path)) GTEST_SKIP() << "no symbolic links here";

  EXPECT_FALSE(PartialFile::open(path, PartialFile::Open::append_existing));
  Result<PartialFile> fresh = PartialFile::open(path, PartialFile::Open::create_empty);
  ASSERT_TRUE(fresh) << fresh.error().message();
  ASSERT_TRUE(fresh->append("new"));
  ASSERT_TRUE(fresh->close());
  EXPECT_FALSE(platform::is_symbolic_link(path));
  EXPECT_EQ(content_of(path), "new");
  EXPECT_EQ(content_of(target), test::kLinkTargetText);
}

}  // namespace
}  // namespace lk
