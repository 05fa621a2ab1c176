/*
 * Checks how a program path is told apart as an installed or a development build, by looking for a
 * target folder followed by release or debug.
 */
#include "launcher_update/tasks/installed_build.h"

#include <gtest/gtest.h>

#include <string>

namespace lk {
namespace {

TEST(InstalledBuildTest, BuildTreeFoldersInAnyCaseAndEitherSlashMarkADevelopmentBuild) {
  struct Row {
    std::string path;
    bool installed;
  };
  // Both folders must be whole names with the same slash around them, so target\release between
  // forward slashes counts as installed. So does a path that ends at release, with no file below
  // it.
  const Row rows[] = {
      {"C:\\Program Files\\LKLauncher\\lklauncher.exe", true},
      {"/opt/lklauncher/lklauncher", true},
      {"/src/Target/Release/lklauncher", false},
      {"D:\\dev\\TARGET\\DEBUG\\lklauncher.exe", false},
      {"/src/target/debug/lklauncher", false},
      {"C:\\src\\target\\release\\lklauncher.exe", false},
      {"/src/target\\release/lklauncher", true},
      {"/src/mytarget/releases/lklauncher", true},
      {"/src/target/release", true},
      {"/src/\xff/target/release/lklauncher", false},
  };
  for (const Row& row : rows)
    EXPECT_EQ(is_installed_build_path(row.path), row.installed) << row.path;
}

TEST(InstalledBuildTest, TheTestProgramCountsAsInstalled) {
  EXPECT_TRUE(is_installed_build());
}

}  // namespace
}  // namespace lk
