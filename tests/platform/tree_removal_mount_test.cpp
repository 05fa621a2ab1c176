// The tree removal stops at mount points: one met inside the tree, the root
// itself, an entry of an opened folder, and one on the way to an entry. The
// mounts are made in a mount namespace of the test's own
// (support/mount_namespace.h).
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/tree_removal.h"
#include "support/mount_namespace.h"
#include "support/temp_dir.h"
#include "text_files.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;

// The child's answers, as its exit code.
enum ChildAnswer { kRemovedAroundTheMount = 0, kWrongReport = 12, kLost = 13 };

// Takes the entry relative to the tree. A folder that is missing or cannot be opened comes back as
// a failure, so that the caller counts it as a wrong report and not as a quiet success.
TreeRemoval remove_from_opened(const fs::path& tree, const fs::path& entry) {
  Result<std::optional<RemovalFolder>> opened = RemovalFolder::open(tree);
  if (!opened || !*opened) return TreeRemoval{.mount_points = {}, .failures = {{tree, Error("not opened")}}};
  return (*opened)->remove(entry);
}

struct MountCase {
  const char* name;
  // The mount is made here, and this must be the one mount point reported.
  const char* point;  // below the tree
  std::function<TreeRemoval(const fs::path& tree)> remove;
};

// In the last row the mount lies above the entry asked for: removing Saves/slot1 must report
// Saves. The row with the separator must report the path without it.
const std::vector<MountCase> kCases{
    {"inside the tree", "Emberwake_Data/mounted", [](const fs::path& tree) { return remove_tree(tree); }},
    {"the root", "Emberwake_Data", [](const fs::path& tree) { return remove_tree(tree / "Emberwake_Data"); }},
    {"the root, with a separator after", "Emberwake_Data",
     [](const fs::path& tree) { return remove_tree(tree.string() + "/Emberwake_Data/"); }},
    {"an entry of the opened folder", "Saves",
     [](const fs::path& tree) { return remove_from_opened(tree, "Saves"); }},
    {"on the way to an entry", "Saves",
     [](const fs::path& tree) { return remove_from_opened(tree, "Saves/slot1"); }}};

// Runs in the child while the mount is in place and sends its finding back as a number. The report
// is checked before the file, so kLost means that the report was right but the file is gone.
int remove_around_mount(const MountCase& row, const fs::path& tree) {
  const fs::path point = tree / row.point;
  // Written after mounting, so the file lands in the mounted file system and not in the folder
  // beneath it.
  lk::testing::write_text(point / "slot1", "kept");
  const TreeRemoval removal = row.remove(tree);
  if (removal.mount_points != std::vector<fs::path>{point} || !removal.failures.empty()) return kWrongReport;
  // A mount left in place makes the outcome an error even though the list of failures is empty.
  if (removal.outcome().error().message() != "a mounted file system is left in place: " + point.string())
    return kWrongReport;
  if (lk::testing::read_text(point / "slot1") != "kept") return kLost;
  return kRemovedAroundTheMount;
}

TEST(TreeRemovalMountTest, LeavesAMountAndReportsIt) {
  for (const bool bind : {true, false}) {
    for (const MountCase& row : kCases) {
      // A new folder for each row, since the removal takes parts of the tree away.
      lk::test::TempDir temp;
      const fs::path tree = temp.path() / "game";
      const fs::path outside = temp.path() / "outside";
      lk::testing::write_text(tree / "Emberwake.exe", "game");
      fs::create_directories(tree / row.point);
      lk::testing::write_text(outside / "notes.txt", "mine");

      // An empty source path stands for a tmpfs, any other for a bind mount of that folder.
      const std::optional<int> answer = lk::test::run_with_mount(
          {tree / row.point, bind ? outside : fs::path()}, [&] { return remove_around_mount(row, tree); });
      // Leaves the whole test, not just this row.
      if (!answer) GTEST_SKIP() << "mounting needs CAP_SYS_ADMIN in a mount namespace of its own";
      EXPECT_EQ(*answer, kRemovedAroundTheMount) << row.name << (bind ? ", bind mount" : ", tmpfs");
      EXPECT_EQ(lk::testing::read_text(outside / "notes.txt"), "mine") << row.name;
      // With a bind mount, slot1 was really written to the outside folder and must still be there.
      // On a tmpfs it never reached that folder.
      if (bind) {
        EXPECT_EQ(lk::testing::read_text(outside / "slot1"), "kept") << row.name;
      }
    }
  }
}

// A folder that is a mount point is not opened for removals.
TEST(TreeRemovalMountTest, RefusesToOpenAMountedFolder) {
  lk::test::TempDir temp;
  const fs::path point = temp.path() / "game" / "Emberwake_Data";
  fs::create_directories(point);
  const std::optional<int> answer = lk::test::run_with_mount({point, {}}, [&] {
    lk::testing::write_text(point / "level0", "kept");
    const Result<std::optional<RemovalFolder>> opened = RemovalFolder::open(point);
    // Any opened result counts as wrong, even an empty optional: a mounted folder must give an
    // error, not look like a missing one.
    if (opened || opened.error().message() != "a mounted file system is left in place: " + point.string())
      return int{kWrongReport};
    // The enum values are turned into int because the return statements of a lambda must all
    // deduce the same type.
    return lk::testing::read_text(point / "level0") == "kept" ? int{kRemovedAroundTheMount} : int{kLost};
  });
  if (!answer) GTEST_SKIP() << "mounting needs CAP_SYS_ADMIN in a mount namespace of its own";
  EXPECT_EQ(*answer, kRemovedAroundTheMount);
}

}  // namespace
}  // namespace lk::platform
