// What remove_file_if_present() answers for paths it cannot look at: links
// that loop, which wine does not show as the host makes them.
#include "updater/file_copies.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace lk::updater {
namespace {

namespace fs = std::filesystem;

TEST(FileCopiesTest, RemovingAPathThatCannotBeLookedAtFails) {
  test::TempDir temp;
  // The link names itself, so resolving any path through it never ends.
  fs::create_symlink("loop", temp.path() / "loop");
  const std::string long_name(300, 'n');
  // Neither lookup answers "not found": one path runs into the loop, the other has a 300-byte
  // name, longer than file systems commonly allow. Treating each failed lookup as a missing file
  // would report success here.
  for (const fs::path& path : {temp.path() / "loop" / "new.dll", temp.path() / long_name}) {
    const Result<void> removed = remove_file_if_present(path);
    EXPECT_FALSE(removed) << path;
  }
  EXPECT_TRUE(platform::is_symbolic_link(temp.path() / "loop"));
}

TEST(FileCopiesTest, RemovesAFileOrALinkAndAcceptsAMissingPath) {
  test::TempDir temp;
  ASSERT_TRUE(platform::write_file_atomically(temp.path() / "target.dll", "kept"));
  ASSERT_TRUE(platform::write_file_atomically(temp.path() / "new.dll", "new"));
  fs::create_symlink("target.dll", temp.path() / "link.dll");
  // A missing parent folder counts as a missing file too, so the last name also succeeds.
  for (const char* name : {"new.dll", "link.dll", "missing.dll", "missing/deeper.dll"}) {
    EXPECT_TRUE(remove_file_if_present(temp.path() / name)) << name;
    EXPECT_FALSE(platform::is_symbolic_link(temp.path() / name) || platform::path_exists(temp.path() / name))
        << name;
  }
  // Removing link.dll took the link itself and not the file it points to.
  EXPECT_EQ(platform::read_file(temp.path() / "target.dll").value_or(""), "kept");
}

}  // namespace
}  // namespace lk::updater
