/*
 * Tests how the updater learns that a process has ended: by looking for the pid in tasklist's
 * output, and by waiting until it is gone or a time limit passes. The parser is tested on fixed
 * texts; the other tests start real children and are built just outside Windows. Waiting runs on a
 * manual clock, so its sleeps can be measured without taking that long.
 */
#include "updater/pid_wait.h"

#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/system_tools.h"
#include "support/manual_clock.h"

namespace lk::updater {
namespace {

using namespace std::chrono_literals;

// The field must match as text once quotes and outer blanks are gone, not as a number or a prefix:
// 01234 and 12345 both fail to match 1234. Later lines count too, and the last one needs no line
// end.
TEST(TasklistOutputTest, TheSecondFieldNamesThePid) {
  struct Case {
    const char* output;
    bool running;
  } cases[] = {
      {"\"lklauncher.exe\",\"1234\",\"Console\",\"1\",\"12,345 K\"\r\n", true},
      {"\"a.exe\",\"01234\",\"Console\",\"1\",\"5 K\"\r\n", false},
      {"\"a.exe\",\"12345\",\"Console\"\n", false},
      {"\"a.exe\", 1234 ,\"Console\"\n", true},
      {"INFO: No tasks are running which match the specified criteria.\r\n", false},
      {"", false},
      {"\"other.exe\",\"99\"\n\"lklauncher.exe\",\"1234\"", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tasklist_output_has_pid(c.output, 1234), c.running) << c.output;
}

// The probes watch a real process through tasklist: Linux's emulation of
// it, as wine's tasklist is a stub.
#ifndef _WIN32
TEST(TasklistHasPidTest, SeesARunningChildAndNotAnEndedOne) {
  Result<platform::ChildProcess> child = platform::ChildProcess::start(
      {.program = "/bin/sleep", .arguments = {"30"}, .output = platform::OutputMode::Null});
  ASSERT_TRUE(child);
  EXPECT_TRUE(tasklist_has_pid(child->id()));
  const std::uint32_t pid = child->id();
  ASSERT_TRUE(child->kill());
  // Reaping matters here: a killed child that nobody has waited for stays in the process table as
  // a zombie.
  ASSERT_TRUE(child->wait());
  EXPECT_FALSE(tasklist_has_pid(pid));
}

TEST(WaitForPidExitTest, TimesOutWhileTheProcessRuns) {
  Result<platform::ChildProcess> child = platform::ChildProcess::start(
      {.program = "/bin/sleep", .arguments = {"30"}, .output = platform::OutputMode::Null});
  ASSERT_TRUE(child);
  test::ManualClock clock;
  Result<void> waited = wait_for_pid_exit(child->id(), clock);
  ASSERT_FALSE(waited);
  EXPECT_EQ(waited.error().message(), "timed out waiting for pid " + std::to_string(child->id()));
  // The default limit is 120 seconds, and the last sleep may overshoot it by less than one.
  EXPECT_GE(clock.slept(), 120s);
  EXPECT_LT(clock.slept(), 121s);
  Result<void> launcher_wait =
      wait_for_pid_exit(child->id(), clock, 1s, "timed out waiting for launcher pid ");
  ASSERT_FALSE(launcher_wait);
  EXPECT_EQ(launcher_wait.error().message(),
            "timed out waiting for launcher pid " + std::to_string(child->id()));
  ASSERT_TRUE(child->kill());
}

TEST(WaitForPidExitTest, AGoneProcessIsFollowedByHalfASecond) {
  Result<platform::ChildProcess> child = platform::ChildProcess::start({.program = "/bin/true"});
  ASSERT_TRUE(child);
  const std::uint32_t pid = child->id();
  ASSERT_TRUE(child->wait());
  test::ManualClock clock;
  EXPECT_TRUE(wait_for_pid_exit(pid, clock));
  EXPECT_EQ(clock.slept(), 500ms);
}

TEST(WaitForPidExitTest, ATasklistThatCannotStartCountsTheProcessAsGone) {
  Result<platform::ChildProcess> child = platform::ChildProcess::start(
      {.program = "/bin/sleep", .arguments = {"30"}, .output = platform::OutputMode::Null});
  ASSERT_TRUE(child);
  // This has to be turned back on below, or later tests could find tasklist disabled. The checks
  // in between are EXPECT, which carry on after a failure and so still reach that line.
  platform::set_system_tool_startable_for_testing("tasklist", false);
  test::ManualClock clock;
  // The child is still running, so success here comes from the failed probe alone.
  EXPECT_TRUE(wait_for_pid_exit(child->id(), clock));
  EXPECT_EQ(clock.slept(), 500ms);
  platform::set_system_tool_startable_for_testing("tasklist", true);
  ASSERT_TRUE(child->kill());
}

#endif

}  // namespace
}  // namespace lk::updater
