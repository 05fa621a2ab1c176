// What the tree removal does with what Windows alone has: a file held open
// without delete sharing.
#include "platform/tree_removal.h"

#include <windows.h>

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/win32/unique_handle.h"
#include "support/temp_dir.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;

// One open file must cost no more than itself: the walk carries on past held.dll, and the folders
// that stay because of it add no failures of their own.
TEST(TreeRemovalWindowsTest, ReportsAFileInUseAndRemovesTheRest) {
  lk::test::TempDir temp;
  const fs::path tree = temp.path() / "game";
  fs::create_directories(tree / "busy");
  fs::create_directories(tree / "idle");
  std::ofstream(tree / "busy" / "held.dll") << "x";
  std::ofstream(tree / "idle" / "free.txt") << "y";
  // The handle shares reading but not deletion, so while it is open deleting held.dll ends in a
  // sharing violation, Windows error 32, which the message must carry.
  win32::UniqueHandle held(::CreateFileW((tree / "busy" / "held.dll").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held.valid());

  const TreeRemoval removal = remove_tree(tree);

  ASSERT_EQ(removal.failures.size(), 1U);
  EXPECT_EQ(removal.failures.front().path, tree / "busy" / "held.dll");
  EXPECT_THAT(removal.failures.front().error.message(), ::testing::EndsWith(" (os error 32)"));
  EXPECT_FALSE(removal.outcome());
  EXPECT_TRUE(path_exists(tree / "busy" / "held.dll"));
  EXPECT_FALSE(path_exists(tree / "idle"));
  // The handle has to close before the second removal, which then finishes on what the first left.
  held.reset();
  EXPECT_TRUE(remove_tree(tree).complete());
  EXPECT_FALSE(path_exists(tree));
}

}  // namespace
}  // namespace lk::platform
