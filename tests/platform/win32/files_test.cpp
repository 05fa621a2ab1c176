#include "platform/files.h"

#include <algorithm>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/links.h"
#include "support/temp_dir.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicWriteTest, ReplacesTheTargetWholeAndLeavesNoTemporary) {
  lk::test::TempDir temp;
  const fs::path target = temp.path() / "installed-games.json";
  // The contents shrink from 100'000 bytes to 4 and then to none, so a write that kept part of the
  // old file would leave a tail.
  for (const std::string& bytes : {std::string(100'000, 'a'), std::string("{}\r\n"), std::string()}) {
    ASSERT_TRUE(write_file_atomically(target, bytes));
    const Result<std::string> back = read_file(target);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, bytes);
    EXPECT_EQ(folder_entries(temp.path()), std::vector<std::string>{"installed-games.json"});
  }
}

TEST(AtomicWriteTest, UnicodeNamesAndAMissingFolder) {
  lk::test::TempDir temp;
  const fs::path target = temp.path() / "\xED\x95\x9C\xEA\xB8\x80.json";
  ASSERT_TRUE(write_file_atomically(target, "x"));
  EXPECT_TRUE(path_exists(target));
  EXPECT_EQ(read_file(target).value(), "x");

  // The missing parent folder is not created; 3 is ERROR_PATH_NOT_FOUND.
  const Result<void> missing = write_file_atomically(temp.path() / "missing" / "file", "x");
  ASSERT_FALSE(missing);
  EXPECT_THAT(missing.error().message(), ::testing::EndsWith(" (os error 3)"));
}

TEST(AtomicWriteTest, AFailingStepKeepsTheOldContentAndNoTemporary) {
  lk::test::TempDir temp;
  const fs::path target = temp.path() / "record.json";
  ASSERT_TRUE(write_file_atomically(target, "old"));
  // Whichever step fails, up to the final rename, a reader must still find the old content.
  for (AtomicWriteStep step : {AtomicWriteStep::CreateTemporary, AtomicWriteStep::Write,
                               AtomicWriteStep::Flush, AtomicWriteStep::Rename}) {
    fail_atomic_write_for_testing(step);
    const Result<void> result = write_file_atomically(target, "new");
    // Cleared before the assertions, because a failed ASSERT leaves the test at once and would
    // carry the forced failure into later tests.
    fail_atomic_write_for_testing(std::nullopt);
    ASSERT_FALSE(result);
    // 1117 is ERROR_IO_DEVICE, the error the forced failure reports.
    EXPECT_THAT(result.error().message(), ::testing::EndsWith(" (os error 1117)"));
    EXPECT_EQ(read_file(target).value(), "old");
    EXPECT_EQ(folder_entries(temp.path()), std::vector<std::string>{"record.json"});
  }
}

TEST(FilesTest, ReadsAFileWhole) {
  lk::test::TempDir temp;
  // The length 8 is given because the literal begins with a NUL, which would otherwise end it at
  // once. The CR LF pair and the 0x1A byte, which text mode treats as end of file, show that
  // reading is binary.
  const std::string bytes = std::string("\0\r\n\x1A end", 8) + std::string(200'000, 'z');
  std::ofstream(temp.path() / "data.bin", std::ios::binary) << bytes;
  EXPECT_EQ(read_file(temp.path() / "data.bin").value(), bytes);
  const Result<std::string> missing = read_file(temp.path() / "none");
  ASSERT_FALSE(missing);
  // 2 is ERROR_FILE_NOT_FOUND: here the folder exists and only the file is absent.
  EXPECT_THAT(missing.error().message(), ::testing::EndsWith(" (os error 2)"));
  EXPECT_TRUE(flush_file_to_disk(temp.path() / "data.bin"));
  EXPECT_FALSE(flush_file_to_disk(temp.path() / "none"));
}

TEST(FilesTest, TellsTheKindOfAnEntry) {
  lk::test::TempDir temp;
  std::ofstream(temp.path() / "file") << "x";
  fs::create_directory(temp.path() / "folder");
  EXPECT_EQ(entry_kind(temp.path() / "file").value(), EntryKind::RegularFile);
  EXPECT_EQ(entry_kind(temp.path() / "folder").value(), EntryKind::Directory);
  EXPECT_EQ(entry_kind(temp.path() / "missing").value(), EntryKind::Missing);
  EXPECT_EQ(entry_kind(temp.path() / "missing" / "below").value(), EntryKind::Missing);
  // A path below a regular file cannot exist, and it must be answered as Missing, not as an error.
  EXPECT_EQ(entry_kind(temp.path() / "file" / "below").value(), EntryKind::Missing);
  EXPECT_TRUE(is_regular_file_no_follow(temp.path() / "file"));
  EXPECT_FALSE(is_regular_file_no_follow(temp.path() / "folder"));
  EXPECT_TRUE(path_exists(temp.path() / "folder"));
  EXPECT_FALSE(path_exists(temp.path() / "missing"));
}

// Wine shows a link of the host to a folder as a reparse point without a tag.
TEST(FilesTest, AFolderLinkIsALink) {
  lk::test::TempDir temp;
  fs::create_directory(temp.path() / "outside");
  lk::test::make_symbolic_link("outside", temp.path() / "link");
  EXPECT_EQ(entry_kind(temp.path() / "link").value(), EntryKind::Symlink);
  EXPECT_TRUE(is_symbolic_link(temp.path() / "link"));
}

}  // namespace
}  // namespace lk::platform
