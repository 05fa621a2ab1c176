// A file system mounted on an entry of the game folder itself (a bind mount
// of the user's saves on "Saves", a tmpfs on the data folder) stays with
// every file on it, through either removal, and is reported. The mounts are
// made in a mount namespace of the test's own (support/mount_namespace.h).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/lookup/game_folder_removal.h"
#include "platform/files.h"
#include "support/mount_namespace.h"
#include "support/temp_dir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

enum ChildAnswer { kKeptAndReported = 0, kWrongAnswer = 12, kLost = 13 };

struct MountCase {
  const char* point;
  bool bind;
};

int remove_around_mount(const MountCase& row, const fs::path& folder) {
  const fs::path point = folder / row.point;
  if (!platform::write_file_atomically(point / "on-the-mount", "kept")) return kLost;
  const std::vector<fs::path> entries{"Emberwake.exe", "Emberwake_Data", "Saves", "readme.txt"};
  const Result<void> removed = remove_game_entries(folder, entries, "uninstall", true);
  if (removed || removed.error().chain() != "a mounted file system is left in place: " + point.string())
    return kWrongAnswer;
  if (platform::read_file(point / "on-the-mount").value_or("") != "kept") return kLost;
  if (!platform::path_exists(folder / "uninstall") || platform::path_exists(folder / "readme.txt"))
    return kWrongAnswer;
  return kKeptAndReported;
}

TEST(GameFolderRemovalMountTest, AMountOnAnEntryOfTheFolderStays) {
  for (const MountCase& row :
       {MountCase{"Saves", true}, MountCase{"Emberwake_Data", false}, MountCase{"Emberwake_Data", true}}) {
    test::TempDir temp;
    const fs::path folder = temp.path() / "Emberwake";
    const fs::path saves = temp.path() / "My Saves";
    fs::create_directories(folder / row.point);
    for (const char* file : {"Emberwake.exe", "readme.txt", "uninstall"})
      ASSERT_TRUE(platform::write_file_atomically(folder / file, file));
    fs::create_directories(saves);
    ASSERT_TRUE(platform::write_file_atomically(saves / "slot1", "my save"));

    const std::optional<int> answer =
        test::run_with_mount({folder / row.point, row.bind ? saves : fs::path()},
                             [&] { return remove_around_mount(row, folder); });
    if (!answer) GTEST_SKIP() << "mounting needs CAP_SYS_ADMIN in a mount namespace of its own";
    EXPECT_EQ(*answer, kKeptAndReported) << row.point << (row.bind ? ", bind mount" : ", tmpfs");
    EXPECT_EQ(platform::read_file(saves / "slot1").value_or(""), "my save") << row.point;
  }
}

}  // namespace
}  // namespace lk
