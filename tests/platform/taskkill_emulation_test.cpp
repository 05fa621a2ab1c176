/*
 * Checks the taskkill emulation on two levels. The format tests hand run_taskkill a made-up
 * process list, an own pid and a callback in place of the real signal, then compare exit code,
 * output and the signals asked for. The last test starts real children, ends them through
 * run_system_tool and reads from wait() which signal ended them.
 */
#include <signal.h>

#include <ostream>

#include <gtest/gtest.h>

#include "fixture.h"
#include "image_copy.h"
#include "platform/process.h"
#include "platform/system_tools.h"
#include "platform/tool_emulation/taskkill_tool.h"

namespace lk::platform {
namespace {

using emulation::ProcessEntry;
using lk::testing::platform_fixture;

// Two entries share one image name, so that a kill by name has several matches. Pid 4813 is left
// out on purpose for the row that looks for it.
const std::vector<ProcessEntry> kProcesses = {
    {736, "lklauncher.exe", 84},
    {4812, "Emberwake.exe", 1'204'332},
    {5120, "Unzipper.exe", 10},
    {5124, "Unzipper.exe", 10},
};
// Built from kProcesses, so it must stay below it: objects in one file are initialised in the
// order they are defined.
const std::vector<ProcessEntry> kWithoutUnzipper(kProcesses.begin(), kProcesses.begin() + 2);
// In no entry of kProcesses, so the rule about the own process plays no part in the table rows.
constexpr std::uint32_t kOwnPid = 9000;

struct KillCase {
  // Also becomes part of the generated test name, so it must be unique and hold only letters,
  // digits and underscores.
  const char* name;
  std::vector<std::string> arguments;
  // Points to a list the row does not own; the list must live as long as the tests run.
  const std::vector<ProcessEntry>* processes;
  int exit_code;
  const char* stdout_fixture;
  const char* stderr_fixture;
  // Compared as a whole with the recorded calls, so order and repeats count, and an empty list
  // means that nothing may be signalled.
  std::vector<std::pair<std::uint32_t, bool>> ends;  // pid, forced
};

// Names the row in test names and failure messages.
void PrintTo(const KillCase& row, std::ostream* out) {
  *out << '"' << row.name << '"';
}

class TaskkillFormatTest : public ::testing::TestWithParam<KillCase> {};

TEST_P(TaskkillFormatTest, SignalsAndPrintsWhatTaskkillPrints) {
  const KillCase& row = GetParam();
  std::vector<std::pair<std::uint32_t, bool>> sent;
  // Records the request and reports success without touching a process, so the pids in the table
  // need not exist.
  const auto record = [&](std::uint32_t pid, bool force) {
    sent.emplace_back(pid, force);
    return emulation::EndOutcome::Ended;
  };
  const emulation::ToolOutput output =
      emulation::run_taskkill(row.arguments, *row.processes, kOwnPid, record);
  EXPECT_EQ(output.exit_code, row.exit_code);
  // An empty fixture name is a null first character, which here means that the stream itself must
  // be empty.
  EXPECT_EQ(output.standard_output, *row.stdout_fixture ? platform_fixture(row.stdout_fixture) : "");
  EXPECT_EQ(output.standard_error, *row.stderr_fixture ? platform_fixture(row.stderr_fixture) : "");
  EXPECT_EQ(sent, row.ends);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TaskkillFormatTest,
    ::testing::Values(
        KillCase{"forced_pid",
                 {"/F", "/PID", "4812"},
                 &kProcesses,
                 0,
                 "taskkill_forced_pid.txt",
                 "",
                 {{4812, true}}},
        KillCase{
            "gentle_pid", {"/pid", "4812"}, &kProcesses, 0, "taskkill_gentle_pid.txt", "", {{4812, false}}},
        KillCase{"forced_image_every_match",
                 {"/F", "/IM", "UNZIPPER.EXE"},
                 &kProcesses,
                 0,
                 "taskkill_forced_image.txt",
                 "",
                 {{5120, true}, {5124, true}}},
        KillCase{"image_not_found",
                 {"/F", "/IM", "Unzipper.exe"},
                 &kWithoutUnzipper,
                 128,
                 "",
                 "taskkill_image_not_found.txt",
                 {}},
        KillCase{
            "pid_not_found", {"/F", "/PID", "4813"}, &kProcesses, 128, "", "taskkill_pid_not_found.txt", {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Both processes match the image name, but only 9001 is signalled. Passing over the caller's own
// pid 9000 is no error: the exit code is still 0.
TEST(TaskkillFormatTest, NeverEndsItsOwnProcessByImageName) {
  std::vector<std::uint32_t> signalled;
  const std::vector<ProcessEntry> processes = {{kOwnPid, "shiftover.exe", 1},
                                               {kOwnPid + 1, "shiftover.exe", 1}};
  const emulation::ToolOutput output = emulation::run_taskkill({"/F", "/IM", "shiftover.exe"}, processes,
                                                               kOwnPid, [&](std::uint32_t pid, bool) {
                                                                 signalled.push_back(pid);
                                                                 return emulation::EndOutcome::Ended;
                                                               });
  EXPECT_EQ(output.exit_code, 0);
  EXPECT_EQ(signalled, std::vector<std::uint32_t>{kOwnPid + 1});
}

TEST(TaskkillFormatTest, ReportsADeniedSignalAndBadArguments) {
  // The callback refuses the signal, which must turn into exit code 1 and a message that names the
  // pid.
  const emulation::ToolOutput denied =
      emulation::run_taskkill({"/F", "/PID", "736"}, kProcesses, kOwnPid,
                              [](std::uint32_t, bool) { return emulation::EndOutcome::Denied; });
  EXPECT_EQ(denied.exit_code, 1);
  EXPECT_EQ(denied.standard_error,
            "ERROR: The process with PID 736 could not be terminated.\r\nReason: Access is denied.\r\n");

  const auto no_signal = [](std::uint32_t, bool) { return emulation::EndOutcome::Ended; };
  // Without any target the message is a more specific one than for the malformed arguments below.
  EXPECT_EQ(emulation::run_taskkill({"/F"}, kProcesses, kOwnPid, no_signal).standard_error,
            "ERROR: Invalid syntax. Neither /FI nor /PID nor /IM were specified.\r\nType \"TASKKILL /?\" for "
            "usage.\r\n");
  // A negative pid, an option that lacks its value and an unknown option all end in the same
  // general message.
  for (const auto& arguments :
       std::vector<std::vector<std::string>>{{"/PID", "-1"}, {"/IM"}, {"/Q", "/PID", "1"}}) {
    const emulation::ToolOutput output = emulation::run_taskkill(arguments, kProcesses, kOwnPid, no_signal);
    EXPECT_EQ(output.exit_code, 1);
    EXPECT_EQ(output.standard_error, "ERROR: Invalid syntax.\r\nType \"TASKKILL /?\" for usage.\r\n");
  }
}

TEST(TaskkillTest, EndsARealChildByPidAndByImageName) {
  lk::testing::TempFolder temp;
  // The child runs from a copy with its own file name, because /IM goes by name and would also
  // reach other processes that share it.
  const auto image = lk::testing::copy_test_child(temp, "lk-taskkill-target");
  struct Row {
    std::vector<std::string> options;
    int signal;
  };
  // With /F the child must die of SIGKILL, without it of SIGTERM.
  const Row rows[] = {{{"/F", "/PID"}, SIGKILL}, {{"/PID"}, SIGTERM}, {{"/F", "/IM"}, SIGKILL}};
  for (const Row& row : rows) {
    Result<ChildProcess> child = ChildProcess::start({.program = image, .arguments = {"hang"}});
    ASSERT_TRUE(child);
    std::vector<std::string> arguments = row.options;
    // The last option still lacks its value: /IM takes the file name, /PID the child's id.
    const bool by_image = row.options.back() == "/IM";
    arguments.push_back(by_image ? image.filename().string() : std::to_string(child->id()));

    const Result<SystemToolOutput> output = run_system_tool("taskkill", arguments, kCreateNoWindow);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->exit_code, 0) << output->standard_error;
    // By image the text reads process "name" with PID n, by pid just process with PID n.
    const std::string subject =
        by_image ? "process \"" + image.filename().string() + "\"" : std::string("process");
    EXPECT_NE(output->standard_output.find(subject + " with PID " + std::to_string(child->id())),
              std::string::npos)
        << output->standard_output;
    // The printed text alone would not prove that the signal arrived; the outcome of the child
    // does.
    const Result<ProcessOutcome> outcome = child->wait();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->terminating_signal, row.signal);
  }
}

}  // namespace
}  // namespace lk::platform
