/*
 * Checks that every call makes a new folder under the given parent, with the given prefix and mode
 * 0700, and that a missing parent gives an error carrying the system's text.
 */
#include "platform/private_folder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;

TEST(PrivateFolderTest, EachCallMakesANewFolderOnlyTheOwnerCanEnter) {
  lk::testing::TempFolder temp;
  Result<fs::path> first = create_private_folder(temp.path(), "run-");
  Result<fs::path> second = create_private_folder(temp.path(), "run-");
  ASSERT_TRUE(first) << first.error().message();
  ASSERT_TRUE(second) << second.error().message();
  // Same parent and same prefix, so the rest of the name has to tell the two apart.
  EXPECT_NE(*first, *second);
  for (const fs::path& folder : {*first, *second}) {
    EXPECT_EQ(folder.parent_path(), temp.path());
    EXPECT_TRUE(folder.filename().string().starts_with("run-")) << folder;
    struct stat status {};
    // lstat looks at the entry itself, so a symbolic link to a folder would fail the next check.
    ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0700u) << folder;
  }
}

TEST(PrivateFolderTest, AMissingParentFailsWithTheSystemText) {
  lk::testing::TempFolder temp;
  Result<fs::path> folder = create_private_folder(temp.path() / "missing", "run-");
  ASSERT_FALSE(folder);
  EXPECT_NE(folder.error().message().find("(os error 2)"), std::string::npos) << folder.error().message();
}

}  // namespace
}  // namespace lk::platform
