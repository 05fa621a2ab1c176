/*
 * Calls open_private_folder() on a missing folder, on one it made itself, and on what it must
 * refuse: a file, a link and, outside Windows, a folder that others have rights on. Each refusal
 * is compared by its whole message, which names the path as it was given.
 */
#include "platform/private_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/links.h"
#include "support/temp_dir.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;

TEST(PrivateFolderTest, IsCreatedOnceAndThenFoundAgain) {
  lk::test::TempDir temp;
  const fs::path folder = temp.path() / ".work";
  ASSERT_TRUE(open_private_folder(folder));
  EXPECT_TRUE(fs::is_directory(folder));
#ifndef _WIN32
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
#endif
  EXPECT_TRUE(open_private_folder(folder)) << "a folder it made is its own";
}

// Nothing is ever found through a link, and a file of that name is no folder.
TEST(PrivateFolderTest, RefusesALinkAndAFile) {
  lk::test::TempDir temp;
  const fs::path elsewhere = temp.path() / "elsewhere";
  // The link's target is a folder the function accepts, so the refusal below can only come from
  // the link.
  ASSERT_TRUE(open_private_folder(elsewhere));
  const fs::path file = temp.path() / "file";
  { std::ofstream(file) << "x"; }
  EXPECT_EQ(open_private_folder(file).error().message(), "folder is not private: " + file.string());
  // Under wine the host's link, which Windows programs see as a reparse point.
  lk::test::make_symbolic_link("elsewhere", temp.path() / "link");
  Result<void> linked = open_private_folder(temp.path() / "link");
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().message(), "folder is not private: " + (temp.path() / "link").string());
}

#ifndef _WIN32
TEST(PrivateFolderTest, RefusesAFolderOthersMayChange) {
  lk::test::TempDir temp;
  const fs::path folder = temp.path() / ".work";
  // One extra bit at a time, giving 0720, 0702 and 0704: reading by others is already enough to
  // refuse.
  for (const fs::perms shared : {fs::perms::group_write, fs::perms::others_write, fs::perms::others_read}) {
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all | shared);
    Result<void> opened = open_private_folder(folder);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().message(), "folder is not private: " + folder.string());
    // The next round needs a new folder under the same name.
    fs::remove(folder);
  }
}
#endif

}  // namespace
}  // namespace lk::platform
