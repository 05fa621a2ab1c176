// The system tools run from System32: reg works under wine as on Windows;
// wine's tasklist is a stub, so only its start is checked.
#include "platform/system_tools.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/elevation.h"
#include "platform/environment.h"
#include "platform/windows_command_line.h"
#include "support/temp_dir.h"
#include "test_child.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace lk::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kKey = "HKCU\\Software\\LKLauncherPlatformTest";

// reg writes to a pipe in the OEM code page; the output arrives as UTF-8.
TEST(SystemToolTest, RegOutputArrivesAsUtf8) {
  const std::string folder = "C:\\Spiele und Spa\xC3\x9F";
  const Result<SystemToolOutput> added =
      run_system_tool("reg", {"add", kKey, "/v", "Folder", "/t", "REG_SZ", "/d", folder, "/f"});
  ASSERT_TRUE(added && added->exit_code == 0);
  const Result<SystemToolOutput> queried = run_system_tool("reg", {"query", kKey, "/v", "Folder"});
  ASSERT_TRUE(queried);
  EXPECT_THAT(queried->standard_output, ::testing::HasSubstr("    REG_SZ    " + folder + "\r\n"));
  ASSERT_TRUE(run_system_tool("reg", {"delete", kKey, "/f"}));
}

TEST(SystemToolTest, RegAddsQueriesAndDeletesAValue) {
  const Result<SystemToolOutput> added =
      run_system_tool("reg", {"add", kKey, "/v", "Mode", "/t", "REG_SZ", "/d", "review copy", "/f"});
  ASSERT_TRUE(added) << added.error().message();
  EXPECT_EQ(added->exit_code, 0) << added->standard_error;

  const Result<SystemToolOutput> queried = run_system_tool("REG", {"query", kKey, "/v", "Mode"});
  ASSERT_TRUE(queried);
  EXPECT_EQ(queried->exit_code, 0);
  EXPECT_THAT(queried->standard_output, ::testing::HasSubstr("review copy"));

  const Result<SystemToolOutput> deleted = run_system_tool("reg", {"delete", kKey, "/f"});
  ASSERT_TRUE(deleted);
  EXPECT_EQ(deleted->exit_code, 0);
  const Result<SystemToolOutput> gone = run_system_tool("reg", {"query", kKey, "/v", "Mode"});
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->exit_code, 1);
}

TEST(SystemToolTest, OnlyTheKnownToolsStart) {
  const Result<SystemToolOutput> unknown = run_system_tool("cmd", {"/c", "echo"});
  ASSERT_FALSE(unknown);
  EXPECT_THAT(unknown.error().message(), ::testing::EndsWith(" (os error 2)"));
  const Result<SystemToolOutput> listed = run_system_tool("tasklist", {"/FO", "CSV", "/NH"});
  EXPECT_TRUE(listed) << listed.error().message();
}

TEST(SystemToolTest, ATestCanMakeAToolUnstartable) {
  set_system_tool_startable_for_testing("reg", false);
  EXPECT_FALSE(run_system_tool("reg", {"query", kKey}));
  set_system_tool_startable_for_testing("reg", true);
  ASSERT_TRUE(set_environment(kUnstartableToolsVariableForTesting, "tasklist,REG"));
  EXPECT_FALSE(run_system_tool("reg", {"query", kKey}));
  ASSERT_TRUE(unset_environment(kUnstartableToolsVariableForTesting));
  EXPECT_TRUE(run_system_tool("reg", {"query", kKey}));
}

TEST(ElevationTest, StartsTheProgramWithItsParameters) {
  lk::test::TempDir temp;
  const fs::path marker = temp.path() / "elevated run";
  const std::intptr_t code =
      run_elevated(lk::testing::test_child_path(),
                   join_windows_command_line({"write", marker.string(), "with \"quotes\""}));
  EXPECT_GT(code, 32);
  for (int wait = 0; wait < 250 && !fs::exists(marker); ++wait)
    std::this_thread::sleep_for(20ms);
  std::this_thread::sleep_for(100ms);
  std::ifstream file(marker, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  EXPECT_EQ(content.str(), "with \"quotes\"");
}

TEST(ElevationTest, AMissingProgramAnswersFileNotFound) {
  lk::test::TempDir temp;
  EXPECT_EQ(run_elevated(temp.path() / "missing.exe", ""), 2);
}

}  // namespace
}  // namespace lk::platform
