/*
 * Checks the tasklist emulation and the small parser that reads its output. The format tests pass
 * made-up process lists to run_tasklist and compare the result with sample files; the same samples
 * then go through tasklist_lists_pid, so printer and reader are held to one text. The remaining
 * tests start real processes and list them through run_system_tool, including a script and a child
 * that has ended but is not yet reaped.
 */
#include <fstream>

#include <ostream>

#include <gtest/gtest.h>

#include "fixture.h"
#include "image_copy.h"
#include "platform/process.h"
#include "platform/system_tools.h"
#include "platform/tool_emulation/tasklist_tool.h"
#include "tool_output_parsers.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;

using emulation::ProcessEntry;
using lk::testing::platform_fixture;

struct ListingCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<ProcessEntry> processes;
  const char* fixture;
};

// Names the row in test names and failure messages.
void PrintTo(const ListingCase& row, std::ostream* out) {
  *out << '"' << row.name << '"';
}

class TasklistFormatTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(TasklistFormatTest, PrintsWhatTasklistPrints) {
  const ListingCase& row = GetParam();
  const emulation::ToolOutput output = emulation::run_tasklist(row.arguments, row.processes);
  // Holds for the rows without a match too: finding nothing is a normal answer, not an error.
  EXPECT_EQ(output.exit_code, 0);
  EXPECT_EQ(output.standard_output, platform_fixture(row.fixture));
  EXPECT_EQ(output.standard_error, "");
}

// The table row narrows this list step by step: *e*.exe drops kworker, PID ne 736 drops
// lklauncher.exe and PID lt 10000 drops 10020, which leaves 96 and 4812.
const std::vector<ProcessEntry> kProcesses = {
    {4, "kworker", 0},
    {96, "vantorsdk-bridge.exe", 512},
    {736, "lklauncher.exe", 84},
    {4812, "Emberwake.exe", 1'204'332},
    {10020, "EMBERWAKE.EXE", 9'876},
};

INSTANTIATE_TEST_SUITE_P(
    Cases, TasklistFormatTest,
    ::testing::Values(ListingCase{"csv_by_image_ignores_case",
                                  {"/FI", "IMAGENAME eq emberwake.exe", "/FO", "CSV", "/NH"},
                                  {{4812, "Emberwake.exe", 1'204'332}, {10020, "Emberwake.exe", 9'876}},
                                  "tasklist_csv_no_header.txt"},
                      ListingCase{"csv_by_pid_with_header",
                                  {"/FI", "PID eq 736", "/FO", "CSV"},
                                  kProcesses,
                                  "tasklist_csv_header.txt"},
                      ListingCase{"table_with_wildcard_and_pid_filter",
                                  {"/fi", "IMAGENAME eq *e*.exe", "/FI", "PID ne 736", "/FI", "PID lt 10000"},
                                  kProcesses,
                                  "tasklist_table.txt"},
                      ListingCase{"no_match",
                                  {"/FI", "IMAGENAME eq Unzipper.exe", "/FO", "CSV", "/NH"},
                                  kProcesses,
                                  "tasklist_no_match.txt"},
                      ListingCase{"pid_zero_matches_nothing",
                                  {"/FI", "PID eq 0", "/FO", "CSV", "/NH"},
                                  kProcesses,
                                  "tasklist_no_match.txt"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(TasklistFormatTest, RefusesWhatTasklistRefuses) {
  // The filters fail on a value that is not a number, an unknown field and an ordering comparison
  // of names. The others are an option without its value, an unknown format and an unknown option.
  const std::vector<std::vector<std::string>> refused = {
      {"/FI", "PID eq twelve"},
      {"/FI", "SIZE eq 3"},
      {"/FI", "IMAGENAME gt a"},
      {"/FI"},
      {"/FO", "XML"},
      {"/X"},
  };
  for (const auto& arguments : refused) {
    const emulation::ToolOutput output = emulation::run_tasklist(arguments, kProcesses);
    EXPECT_EQ(output.exit_code, 1);
    EXPECT_EQ(output.standard_error, "ERROR: Invalid syntax.\r\nType \"TASKLIST /?\" for usage.\r\n");
  }
}

TEST(TasklistFormatTest, MemoryUsageHasThousandsSeparators) {
  struct Row {
    std::uint64_t kib;
    const char* text;
  };
  // The values sit around the first separator: 999 has none, 1000 is the smallest with one, and
  // 1234567 needs two.
  for (const Row& row :
       {Row{0, "0 K"}, Row{999, "999 K"}, Row{1000, "1,000 K"}, Row{1'234'567, "1,234,567 K"}}) {
    EXPECT_EQ(emulation::format_memory_usage(row.kib), row.text);
  }
}

TEST(TasklistFormatTest, TheSamplesReadBackByPid) {
  struct Row {
    const char* fixture;
    std::uint32_t pid;
    bool listed;
  };
  // 481 is only the start of the listed 4812, so it must not match: the whole field counts. The
  // sample for no match must not read as pid 0 either.
  const Row rows[] = {
      {"tasklist_csv_no_header.txt", 4812, true}, {"tasklist_csv_no_header.txt", 10020, true},
      {"tasklist_csv_no_header.txt", 481, false}, {"tasklist_csv_no_header.txt", 1, false},
      {"tasklist_csv_header.txt", 736, true},     {"tasklist_no_match.txt", 0, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(lk::testing::tasklist_lists_pid(platform_fixture(row.fixture), row.pid), row.listed)
        << row.fixture << " " << row.pid;
  }
  // A second field written with a leading zero names another number.
  EXPECT_FALSE(lk::testing::tasklist_lists_pid("\"x.exe\",\"01234\",\"Console\",\"1\",\"1 K\"\r\n", 1234));
}

TEST(TasklistTest, FindsARunningChildByPidAndByImageName) {
  lk::testing::TempFolder temp;
  const auto image = lk::testing::copy_test_child(temp, "lk-tasklist-probe");
  Result<ChildProcess> child = ChildProcess::start({.program = image, .arguments = {"hang"}});
  ASSERT_TRUE(child);
  const std::string pid = std::to_string(child->id());
  // Stops at the opening quote of the memory field, whose value changes from run to run.
  const std::string expected_start =
      "\"" + image.filename().string() + "\",\"" + pid + "\",\"Console\",\"1\",\"";

  const Result<SystemToolOutput> by_pid =
      run_system_tool("tasklist", {"/FI", "PID eq " + pid, "/FO", "CSV", "/NH"}, kCreateNoWindow);
  ASSERT_TRUE(by_pid);
  EXPECT_TRUE(by_pid->standard_output.starts_with(expected_start)) << by_pid->standard_output;
  EXPECT_TRUE(lk::testing::tasklist_lists_pid(by_pid->standard_output, child->id()));

  const Result<SystemToolOutput> by_image =
      run_system_tool("tasklist", {"/FI", "IMAGENAME eq " + image.filename().string(), "/FO", "CSV", "/NH"});
  ASSERT_TRUE(by_image);
  // The copied child has a file name of its own, so a second line would mean that the filter let
  // another process through.
  EXPECT_EQ(lk::testing::output_lines(by_image->standard_output).size(), 1U);
  EXPECT_TRUE(by_image->standard_output.starts_with(expected_start)) << by_image->standard_output;

  // kill() only asks for the end; wait() makes sure that the child is gone before the last listing
  // is taken.
  ASSERT_TRUE(child->kill());
  ASSERT_TRUE(child->wait());
  const Result<SystemToolOutput> after =
      run_system_tool("tasklist", {"/FI", "PID eq " + pid, "/FO", "CSV", "/NH"});
  ASSERT_TRUE(after);
  EXPECT_EQ(after->standard_output, platform_fixture("tasklist_no_match.txt"));
  EXPECT_FALSE(lk::testing::tasklist_lists_pid(after->standard_output, child->id()));
}

TEST(TasklistTest, AScriptIsListedUnderItsOwnLongName) {
  lk::testing::TempFolder temp;
  // Longer than the 15 bytes that the kernel keeps of a process name.
  const fs::path script = temp.path() / ("Emberwake-script-" + std::to_string(::getpid()) + ".exe");
  // The unnamed stream closes the file at the end of this statement. That must happen before the
  // start below, as Linux can refuse to run a file that is still open for writing.
  std::ofstream(script) << "#!/bin/sh\nread line\nexit 0\n";
  // A newly written file has no execute permission, and the script is started directly, not as an
  // argument of a shell.
  fs::permissions(script, fs::perms::owner_all);
  // The script waits on its input, which wait() closes.
  Result<ChildProcess> child = ChildProcess::start({.program = script, .input = ""});
  ASSERT_TRUE(child);

  // The filter holds the full file name. The kernel's short name would be cut to
  // "Emberwake-scrip", and the program that really runs is the shell, so neither of these would
  // match.
  const Result<SystemToolOutput> listing =
      run_system_tool("tasklist", {"/FI", "IMAGENAME eq " + script.filename().string(), "/FO", "CSV", "/NH"});
  ASSERT_TRUE(listing);
  EXPECT_TRUE(lk::testing::tasklist_lists_pid(listing->standard_output, child->id()))
      << listing->standard_output;
  const Result<ProcessOutcome> outcome = child->wait();
  ASSERT_TRUE(outcome);
  // The read fails at the end of input, but the shell carries on to the exit line.
  EXPECT_EQ(outcome->exit_code, 0);
}

TEST(TasklistTest, AnEndedChildNotYetReapedIsNotListed) {
  Result<ChildProcess> child = ChildProcess::start({.program = LK_TEST_CHILD, .arguments = {"exit", "0"}});
  ASSERT_TRUE(child);
  siginfo_t info{};
  // Blocks until the child has ended, while WNOWAIT leaves it unreaped. The pid therefore still
  // exists during the listing, and the wait() at the end can still collect it.
  ASSERT_EQ(::waitid(P_PID, child->id(), &info, WEXITED | WNOWAIT), 0);
  const Result<SystemToolOutput> listing =
      run_system_tool("tasklist", {"/FI", "PID eq " + std::to_string(child->id()), "/FO", "CSV", "/NH"});
  ASSERT_TRUE(listing);
  EXPECT_FALSE(lk::testing::tasklist_lists_pid(listing->standard_output, child->id()));
  ASSERT_TRUE(child->wait());
}

}  // namespace
}  // namespace lk::platform
