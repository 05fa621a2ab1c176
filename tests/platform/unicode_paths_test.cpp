/*
 * Checks that file writing, reading, locking and folder lookup keep names outside ASCII intact.
 * Names start as UTF-8 text, become paths through utf8_to_path, and are read back from the folder
 * listing through path_to_utf8 for comparison.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/nearest_existing_folder.h"
#include "support/temp_dir.h"
#include "text/path_text.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;
using text::path_to_utf8;
using text::utf8_to_path;

// Sorted because directory_iterator promises no order.
std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(path_to_utf8(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

// What the file functions write, read and lock in a folder named outside
// ASCII lands under the names' own characters, not as the system's code
// page would make them.
TEST(UnicodePathsTest, FilesAreWrittenReadAndLockedUnderNamesOutsideAscii) {
  lk::test::TempDir temp;
  const fs::path folder = temp.path() / utf8_to_path("Émberwake ✓ 漢字");
  fs::create_directories(folder);
  const std::vector<std::string> names = {"installed-games.json", "Данные ✓", "設定.json", "🔥.txt"};
  for (const std::string& name : names) {
    const fs::path target = folder / utf8_to_path(name);
    // Each file holds its own name as content, so two names that landed on the same file would
    // show up when read.
    ASSERT_TRUE(write_file_atomically(target, name)) << name;
    EXPECT_EQ(read_file(target).value_or("<unreadable>"), name);
    EXPECT_EQ(entry_kind(target).value_or(EntryKind::Missing), EntryKind::RegularFile) << name;
    Result<FileLock> lock = FileLock::acquire(folder / utf8_to_path(name + ".lock"));
    EXPECT_TRUE(lock) << lock.error().chain();
  }
  // The locks are gone by now, each having ended with its loop pass, yet their files are expected
  // to remain. Comparing the full listing also catches a leftover temporary file.
  std::vector<std::string> expected;
  for (const std::string& name : names) {
    expected.push_back(name);
    expected.push_back(name + ".lock");
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder_entries(folder), expected);

  // Neither of the last two parts exists, so the search must climb two levels.
  Result<fs::path> nearest = nearest_existing_folder(folder / utf8_to_path("Игры") / "Emberwake");
  ASSERT_TRUE(nearest) << nearest.error().chain();
  EXPECT_EQ(path_to_utf8(*nearest), path_to_utf8(folder));
}

}  // namespace
}  // namespace lk::platform
