// get_os_drive in this process, on both systems: SystemDrive when it names
// a drive, else the system's default (on Windows the current folder's root).
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/folder_commands.h"
#include "platform/known_folders.h"
#include "platform/scoped_environment.h"
#include "support/temp_dir.h"

namespace lk {
namespace {

TEST(OsDriveTest, SystemDriveWhenItNamesOneElseTheDefault) {
  lk::testing::ScopedEnvironment environment;
  const std::string fallback = platform::default_system_drive().value();
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {"C:", "C:\\"}, {" D:\\ ", "D:\\"}, {"E:/", "E:/"}, {"  ", fallback}, {std::nullopt, fallback},
  };
  for (const auto& [variable, drive] : cases) {
    environment.set("SystemDrive", variable);
    EXPECT_EQ(get_os_drive().value_or("<error>"), drive) << variable.value_or("<unset>");
  }
#ifdef _WIN32
  // The root of the current folder's drive.
  test::TempDir temp;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(temp.path());
  environment.set("SystemDrive", std::nullopt);
  const Result<std::string> drive = get_os_drive();
  std::filesystem::current_path(before);
  EXPECT_EQ(drive.value_or("<error>"), std::string(1, static_cast<char>(temp.path().native()[0])) + ":\\");
#endif
}

}  // namespace
}  // namespace lk
