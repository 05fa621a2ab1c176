/*
 * Checks the life of a temporary file that receives new content and then takes the place of a
 * target. The tests work in fresh temporary folders and follow one order: create the file in a
 * folder, write to it where content matters, then move it over the target or drop it. Results are
 * read back from the folder itself, so leftovers show up as well as wrong content.
 */
#include "patch/files/update_temp_file.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "file_fixture.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// Windows has a separate error, 3, for a missing folder in a path; POSIX systems report 2 for a
// missing file and a missing folder alike.
constexpr int kPathNotFound = 3;
#else
constexpr int kPathNotFound = 2;
#endif

using test::write_text;

// Sorted, because directory_iterator gives entries in no specified order and callers compare the
// result as a list.
std::vector<fs::path> folder_entries(const fs::path& folder) {
  std::vector<fs::path> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(UpdateTempFileTest, ReplacesTheTargetWithItsContent) {
  lk::test::TempDir temp;
  const fs::path target = temp.path() / "Game.exe";
  write_text(target, "old program");
  Result<UpdateTempFile> file = UpdateTempFile::create_in(temp.path());
  ASSERT_TRUE(file) << file.error().message();
  EXPECT_EQ(file->path().parent_path(), temp.path());
  const std::string name = file->path().filename().string();
  // The prefix takes 9 characters, so a length of 15 leaves 6 to tell one file from another.
  EXPECT_TRUE(name.starts_with(".lkpatch-") && name.size() == 15) << name;
  ASSERT_TRUE(file->write("new "));
  ASSERT_TRUE(file->write(std::string(300'000, 'p')));
  ASSERT_TRUE(file->move_over(target));
  EXPECT_EQ(platform::read_file(target).value_or(""), "new " + std::string(300'000, 'p'));
  // One entry is left: the temporary name must be gone once its file has become the target.
  EXPECT_EQ(folder_entries(temp.path()), std::vector<fs::path>{"Game.exe"});
}

TEST(UpdateTempFileTest, EachFileIsNewAndADroppedOneIsRemoved) {
  lk::test::TempDir temp;
  {
    Result<UpdateTempFile> first = UpdateTempFile::create_in(temp.path());
    Result<UpdateTempFile> second = UpdateTempFile::create_in(temp.path());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->path(), second->path());
    ASSERT_TRUE(first->write("dropped"));
    // Ownership passes to `moved`, and the count of 2 below shows that the move alone removes
    // nothing. All three objects end at the closing brace, after which neither file may remain.
    const UpdateTempFile moved = std::move(*first);
    EXPECT_EQ(folder_entries(temp.path()).size(), 2u);
  }
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST(UpdateTempFileTest, FailuresGiveTheSystemTextAndLeaveNoFile) {
  lk::test::TempDir temp;
  Result<UpdateTempFile> no_folder = UpdateTempFile::create_in(temp.path() / "missing");
  ASSERT_FALSE(no_folder);
  EXPECT_THAT(no_folder.error().message(),
              ::testing::EndsWith("(os error " + std::to_string(kPathNotFound) + ")"));

  Result<UpdateTempFile> file = UpdateTempFile::create_in(temp.path());
  ASSERT_TRUE(file);
  // `file` is still in scope when the folder is checked below, so a failed move has to remove the
  // temporary file itself; leaving that to the destructor would be too late here.
  const Result<void> moved = file->move_over(temp.path() / "missing" / "Game.exe");
  ASSERT_FALSE(moved);
  EXPECT_THAT(moved.error().message(),
              ::testing::EndsWith("(os error " + std::to_string(kPathNotFound) + ")"));
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

// A link at the target is replaced by the file; what it points to stays.
TEST(UpdateTempFileTest, ReplacesALinkRatherThanWritingThroughIt) {
  lk::test::TempDir temp;
  const fs::path elsewhere = temp.path() / "elsewhere";
  const fs::path target = temp.path() / "Game.exe";
  if (!test::make_link_to_kept_file(elsewhere, target)) GTEST_SKIP() << "no symbolic links here";
  Result<UpdateTempFile> file = UpdateTempFile::create_in(temp.path());
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->write("new"));
  ASSERT_TRUE(file->move_over(target));
  EXPECT_FALSE(platform::is_symbolic_link(target));
  EXPECT_EQ(platform::read_file(target).value_or(""), "new");
  EXPECT_EQ(platform::read_file(elsewhere).value_or(""), test::kLinkTargetText);
}

#ifndef _WIN32
// The new content keeps the permissions of the file it replaces, so a game
// program stays executable.
TEST(UpdateTempFileTest, KeepsTheReplacedFilesPermissions) {
  lk::test::TempDir temp;
  const fs::path target = temp.path() / "Game";
  write_text(target, "old");
  // This is mode 0750. Its execute bits are not what a newly created file normally gets, so
  // finding the same mode afterwards shows that it came from the old target.
  fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  Result<UpdateTempFile> file = UpdateTempFile::create_in(temp.path());
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->move_over(target));
  EXPECT_EQ(fs::status(target).permissions(),
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}
#endif

}  // namespace
}  // namespace lk
