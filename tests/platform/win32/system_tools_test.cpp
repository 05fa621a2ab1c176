// The system tools run from System32: reg works under wine as on Windows;
// the test prefix's tasklist and taskkill are the stand-ins of
// tests/support/win32/process_tools.cpp, which answer from the real process
// list in the real tools' formats.
#include "platform/system_tools.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/elevation.h"
#include "platform/environment.h"
#include "platform/process.h"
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

// Keys under HKCU belong to the current user, so no administrator rights are needed.
constexpr const char* kKey = "HKCU\\Software\\LKLauncherPlatformTest";

// reg writes to a pipe in the OEM code page; the output arrives as UTF-8.
TEST(SystemToolTest, RegOutputArrivesAsUtf8) {
  const std::string key = std::string(kKey) + "Utf8";  // a key of its own: the tests run at once
  const std::string folder = "C:\\Spiele und Spa\xC3\x9F";
  const Result<SystemToolOutput> added =
      run_system_tool("reg", {"add", key, "/v", "Folder", "/t", "REG_SZ", "/d", folder, "/f"});
  ASSERT_TRUE(added && added->exit_code == 0);
  const Result<SystemToolOutput> queried = run_system_tool("reg", {"query", key, "/v", "Folder"});
  ASSERT_TRUE(queried);
  EXPECT_THAT(queried->standard_output, ::testing::HasSubstr("    REG_SZ    " + folder + "\r\n"));
  ASSERT_TRUE(run_system_tool("reg", {"delete", key, "/f"}));
}

TEST(SystemToolTest, RegAddsQueriesAndDeletesAValue) {
  const Result<SystemToolOutput> added =
      run_system_tool("reg", {"add", kKey, "/v", "Mode", "/t", "REG_SZ", "/d", "review copy", "/f"});
  ASSERT_TRUE(added) << added.error().message();
  EXPECT_EQ(added->exit_code, 0) << added->standard_error;

  // The upper-case name must find the same tool as "reg" does.
  const Result<SystemToolOutput> queried = run_system_tool("REG", {"query", kKey, "/v", "Mode"});
  ASSERT_TRUE(queried);
  EXPECT_EQ(queried->exit_code, 0);
  EXPECT_THAT(queried->standard_output, ::testing::HasSubstr("review copy"));

  const Result<SystemToolOutput> deleted = run_system_tool("reg", {"delete", kKey, "/f"});
  ASSERT_TRUE(deleted);
  EXPECT_EQ(deleted->exit_code, 0);
  // The Result tells whether the tool could be started. A query for a key that is gone still
  // starts, so it succeeds and reports its failure as exit code 1.
  const Result<SystemToolOutput> gone = run_system_tool("reg", {"query", kKey, "/v", "Mode"});
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->exit_code, 1);
}

TEST(SystemToolTest, OnlyTheKnownToolsStart) {
  // cmd is a real Windows program, yet it gets the same code as a missing file because it is not
  // among the tools that may run.
  const Result<SystemToolOutput> unknown = run_system_tool("cmd", {"/c", "echo"});
  ASSERT_FALSE(unknown);
  EXPECT_THAT(unknown.error().message(), ::testing::EndsWith(" (os error 2)"));
  const Result<SystemToolOutput> listed = run_system_tool("tasklist", {"/FO", "CSV", "/NH"});
  EXPECT_TRUE(listed) << listed.error().message();
}

TEST(SystemToolTest, TasklistListsARunningChildAndTaskkillEndsIt) {
  Result<ChildProcess> child = ChildProcess::start(lk::testing::test_child({"hang"}));
  ASSERT_TRUE(child) << child.error().message();
  const std::string pid = std::to_string(child->id());
  const std::vector<std::string> by_pid = {"/FI", "PID eq " + pid, "/FO", "CSV", "/NH"};

  const Result<SystemToolOutput> listed = run_system_tool("tasklist", by_pid);
  ASSERT_TRUE(listed) << listed.error().message();
  EXPECT_EQ(listed->exit_code, 0);
  EXPECT_THAT(listed->standard_output,
              ::testing::AllOf(
                  ::testing::StartsWith("\"platform_test_child.exe\",\"" + pid + "\",\"Console\",\"1\",\""),
                  ::testing::EndsWith(" K\"\r\n"), ::testing::Not(::testing::HasSubstr("\n\""))));
  const Result<SystemToolOutput> table =
      run_system_tool("tasklist", {"/FI", "IMAGENAME eq PLATFORM_TEST_CHILD.EXE"});
  ASSERT_TRUE(table);
  EXPECT_THAT(table->standard_output,
              ::testing::StartsWith("\r\nImage Name                     PID Session Name"));
  EXPECT_THAT(table->standard_output, ::testing::HasSubstr("\r\nplatform_test_child.exe"));

  const Result<SystemToolOutput> ended = run_system_tool("taskkill", {"/F", "/PID", pid});
  ASSERT_TRUE(ended) << ended.error().message();
  EXPECT_EQ(ended->exit_code, 0) << ended->standard_error;
  EXPECT_EQ(ended->standard_output, "SUCCESS: The process with PID " + pid + " has been terminated.\r\n");
  const Result<ProcessOutcome> outcome = child->wait({.timeout = 10s});
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(outcome->timed_out);

  const Result<SystemToolOutput> gone = run_system_tool("tasklist", by_pid);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->standard_output, "INFO: No tasks are running which match the specified criteria.\r\n");
  const Result<SystemToolOutput> missing = run_system_tool("taskkill", {"/F", "/PID", pid});
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->exit_code, 128);
  EXPECT_EQ(missing->standard_error, "ERROR: The process \"" + pid + "\" not found.\r\n");
}

TEST(SystemToolTest, ATestCanMakeAToolUnstartable) {
  // There are two ways to block a tool: this switch inside the process, and an environment
  // variable with a comma-separated list matched in any letter case. The switch is turned back on
  // first, so that the variable alone causes the second refusal.
  set_system_tool_startable_for_testing("reg", false);
  EXPECT_FALSE(run_system_tool("reg", {"query", kKey}));
  set_system_tool_startable_for_testing("reg", true);
  ASSERT_TRUE(set_environment(kUnstartableToolsVariableForTesting, "tasklist,REG"));
  EXPECT_FALSE(run_system_tool("reg", {"query", kKey}));
  ASSERT_TRUE(unset_environment(kUnstartableToolsVariableForTesting));
  // Only the start counts here, so this holds even when the key does not exist.
  EXPECT_TRUE(run_system_tool("reg", {"query", kKey}));
}

TEST(ElevationTest, StartsTheProgramWithItsParameters) {
  lk::test::TempDir temp;
  const fs::path marker = temp.path() / "elevated run";
  const std::intptr_t code =
      run_elevated(lk::testing::test_child_path(),
                   join_windows_command_line({"write", marker.string(), "with \"quotes\""}));
  // As with ShellExecute, a value above 32 means the program was started, and lower values are
  // error codes.
  EXPECT_GT(code, 32);
  for (int wait = 0; wait < 250 && !fs::exists(marker); ++wait)
    std::this_thread::sleep_for(20ms);
  // run_elevated gives no process id to wait on, so this pause lets the helper finish writing
  // after the file has appeared.
  std::this_thread::sleep_for(100ms);
  std::ifstream file(marker, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  EXPECT_EQ(content.str(), "with \"quotes\"");
}

TEST(ElevationTest, AMissingProgramAnswersFileNotFound) {
  lk::test::TempDir temp;
  // The error code is the return value itself, here 2 for file not found, and not a Result with a
  // message.
  EXPECT_EQ(run_elevated(temp.path() / "missing.exe", ""), 2);
}

}  // namespace
}  // namespace lk::platform
