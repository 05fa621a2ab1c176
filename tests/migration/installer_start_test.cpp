#include "migration/installer_start.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/os_error.h"
#include "support/temp_dir.h"

namespace lk::migration {
namespace {

namespace fs = std::filesystem;

TEST(SpawnMigrationInstaller, NamesTheStartErrorWhenTheCopyCannotRun) {
  test::TempDir temp;
  const fs::path copy = temp.path() / "lklauncher-migrate-1-setup.exe";
  ASSERT_TRUE(platform::write_file_atomically(copy, "MZ"));
  fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
  const Result<void> started = spawn_migration_installer(copy, AppMode::dev);
  ASSERT_FALSE(started);
  // Linux refuses the file for its mode bits, Windows for its content.
#ifdef _WIN32
  EXPECT_EQ(started.error().message(),
            "failed to start migration installer: " + platform::os_error(193).message());
#else
  EXPECT_EQ(started.error().message(),
            "failed to start migration installer: Permission denied (os error 13)");
#endif
}

TEST(MigrationInstallerArguments, NameTheEdition) {
  // The order counts as well: the fake installer compares the same five arguments in sequence.
  EXPECT_EQ(migration_installer_arguments(AppMode::dev),
            (std::vector<std::string>{"/P", "/UPDATE", "/R", "--legacy-migrate=1", "--legacy-mode=dev"}));
}

}  // namespace
}  // namespace lk::migration
