// The tree removal stops at mount points. The mounts are made in a child
// process with a mount namespace of its own, so that nothing the test mounts
// is ever seen outside it, and everything is unmounted when it ends.
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/tree_removal.h"
#include "support/temp_dir.h"
#include "text_files.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;

// The child's answers, as its exit code.
enum ChildAnswer {
  kRemovedAroundTheMount = 0,
  kNoNamespace = 10,
  kNoMount = 11,
  kWrongReport = 12,
  kLost = 13
};

struct MountCase {
  const char* name;
  const char* type;  // nullptr: a bind mount of the outside folder
};

int remove_around_mount(const MountCase& row, const fs::path& tree, const fs::path& outside) {
  if (::unshare(CLONE_NEWNS) != 0) return kNoNamespace;
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kNoNamespace;
  const fs::path point = tree / "Emberwake_Data" / "mounted";
  const int mounted = row.type == nullptr ? ::mount(outside.c_str(), point.c_str(), nullptr, MS_BIND, nullptr)
                                          : ::mount(row.type, point.c_str(), row.type, 0, nullptr);
  if (mounted != 0) return kNoMount;
  lk::testing::write_text(point / "on-the-mount.txt", "kept");
  const TreeRemoval removal = remove_tree(tree);
  if (removal.mount_points != std::vector<fs::path>{point} || !removal.failures.empty()) return kWrongReport;
  if (removal.outcome().error().message() != "a mounted file system is left in place: " + point.string())
    return kWrongReport;
  if (!path_exists(point / "on-the-mount.txt") || path_exists(tree / "Emberwake.exe")) return kLost;
  return kRemovedAroundTheMount;
}

TEST(TreeRemovalMountTest, LeavesAMountInsideAndReportsIt) {
  for (const MountCase& row : {MountCase{"bind mount", nullptr}, MountCase{"tmpfs", "tmpfs"}}) {
    lk::test::TempDir temp;
    const fs::path tree = temp.path() / "game";
    const fs::path outside = temp.path() / "outside";
    lk::testing::write_text(tree / "Emberwake.exe", "game");
    fs::create_directories(tree / "Emberwake_Data" / "mounted");
    lk::testing::write_text(outside / "notes.txt", "mine");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(remove_around_mount(row, tree, outside));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const int answer = WEXITSTATUS(status);
    if (answer == kNoNamespace || answer == kNoMount)
      GTEST_SKIP() << "mounting needs CAP_SYS_ADMIN in a mount namespace of its own, which this run lacks";
    EXPECT_EQ(answer, kRemovedAroundTheMount) << row.name;
    EXPECT_EQ(lk::testing::read_text(outside / "notes.txt"), "mine") << row.name;
  }
}

}  // namespace
}  // namespace lk::platform
