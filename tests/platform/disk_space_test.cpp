/*
 * Checks that disk_space() reports on the volume a path would live on, even when the path does not
 * exist yet, by comparing its total with what std::filesystem::space() gives for a folder that
 * does exist.
 */
#include "platform/disk_space.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;

TEST(DiskSpaceTest, AnswersForTheVolumeOfTheNearestExistingFolder) {
  lk::testing::TempFolder temp;
  const fs::space_info expected = fs::space(temp.path());
  const fs::path paths[] = {temp.path(), temp.path() / "not" / "made" / "yet", temp.path() / "..",
                            temp.path() / "file-to-be.zip"};
  for (const fs::path& path : paths) {
    const Result<DiskSpace> space = disk_space(path);
    ASSERT_TRUE(space) << path;
    EXPECT_EQ(space->total_bytes, expected.capacity) << path;
    // Free space can change while the test runs, so only its bounds are checked; the total must
    // match exactly.
    EXPECT_GT(space->free_bytes, 0U) << path;
    EXPECT_LE(space->free_bytes, space->total_bytes) << path;
  }
}

TEST(DiskSpaceTest, AnotherVolumeAnswersItsOwnSize) {
  // /proc is a volume of its own with no blocks at all.
  const Result<DiskSpace> space = disk_space("/proc/self/not-there");
  ASSERT_TRUE(space);
  EXPECT_EQ(space->total_bytes, 0U);
}

}  // namespace
}  // namespace lk::platform
