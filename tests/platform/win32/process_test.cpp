#include "platform/process.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/environment.h"
#include "platform/files.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"
#include "test_child.h"
#include "text/path_text.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lk::testing::test_child;

// Each part ends at a NUL, so bytes after the last NUL are dropped. An empty string gives an empty
// list and two NULs give two empty parts, which tells "no arguments" apart from "empty arguments".
std::vector<std::string> split_at_nul(const std::string& bytes) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
    parts.push_back(bytes.substr(start, end - start));
  return parts;
}

class ArgumentTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ArgumentTest, ReachTheChildVerbatim) {
  // The leading "args" is the helper's mode word. It is not part of what the helper prints back,
  // so the output is compared with GetParam() alone.
  std::vector<std::string> arguments = {"args"};
  arguments.insert(arguments.end(), GetParam().begin(), GetParam().end());
  const Result<ProcessOutcome> outcome = run_process(test_child(arguments));
  ASSERT_TRUE(outcome) << outcome.error().message();
  EXPECT_EQ(outcome->exit_code, 0);
  EXPECT_EQ(split_at_nul(outcome->standard_output), GetParam());
}

// The rows cover no arguments against three empty ones, white space, quotes and backslashes,
// characters a command shell would act on, and UTF-8 with a line break. The tests are named by
// index, as list0 and so on, because the values hold characters that a test name may not contain.
INSTANTIATE_TEST_SUITE_P(Cases, ArgumentTest,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"", "", ""},
                                           std::vector<std::string>{"two words", "\ttab", " lead", "trail "},
                                           std::vector<std::string>{"\"quoted\"", "a\\\"b", "back\\slash\\",
                                                                    "C:\\Program Files\\"},
                                           std::vector<std::string>{"& del *", "%PATH%", "^", "a|b", "<in"},
                                           std::vector<std::string>{"\xED\x95\x9C", "line\nbreak"}),
                         [](const auto& param_info) { return "list" + std::to_string(param_info.index); });

TEST(ProcessTest, RefusesAnArgumentWithANulByte) {
  // The explicit length of 3 keeps the NUL and the b. Without it the string would stop at the NUL
  // and the argument would be a plain "a".
  const Result<ProcessOutcome> outcome = run_process(test_child({"args", std::string("a\0b", 3)}));
  ASSERT_FALSE(outcome);
  // Error 87 is the Windows code for an invalid parameter. Only the end of the message is compared
  // because the system's wording varies.
  EXPECT_THAT(outcome.error().message(), ::testing::EndsWith(" (os error 87)"));
}

TEST(ProcessTest, EnvironmentOverridesAddReplaceAndRemoveInAnyLetterCase) {
  // These are set in this process, so the child inherits them, and the overrides below are then
  // applied on top.
  ASSERT_TRUE(set_environment("LK_KEPT", "kept"));
  ASSERT_TRUE(set_environment("LK_REPLACED", "old"));
  ASSERT_TRUE(set_environment("LK_REMOVED", "gone soon"));
  ProcessOptions options = test_child({"env", "LK_KEPT", "LK_REPLACED", "LK_REMOVED", "LK_ADDED"});
  // Windows ignores letter case in variable names, so lk_replaced must take the place of the
  // inherited LK_REPLACED and not stand beside it. A nullopt removes a variable, and LK_KEPT
  // passes through because no override names it.
  options.environment = {
      {"lk_replaced", "new value"}, {"LK_REMOVED", std::nullopt}, {"LK_ADDED", "\xC3\xA9"}};

  const Result<ProcessOutcome> outcome = run_process(options);
  ASSERT_TRUE(outcome) << outcome.error().message();
  EXPECT_EQ(outcome->standard_output,
            "LK_KEPT=kept\nLK_REPLACED=new value\nLK_REMOVED unset\nLK_ADDED=\xC3\xA9\n");
  // Later tests in this program would otherwise inherit these variables.
  for (const char* name : {"LK_KEPT", "LK_REPLACED", "LK_REMOVED"})
    ASSERT_TRUE(unset_environment(name));
}

TEST(ProcessTest, RunsInTheGivenWorkingFolder) {
  lk::test::TempDir temp;
  fs::create_directory(temp.path() / "game folder");
  ProcessOptions options = test_child({"cwd"});
  options.working_folder = temp.path() / "game folder";
  const Result<ProcessOutcome> outcome = run_process(options);
  ASSERT_TRUE(outcome) << outcome.error().message();
  // This compares the folders themselves and not their spelling, so another form of the same path
  // still passes.
  EXPECT_TRUE(fs::equivalent(outcome->standard_output, temp.path() / "game folder"))
      << outcome->standard_output;
}

TEST(ProcessTest, StartFailuresGiveTheSystemText) {
  lk::test::TempDir temp;
  ProcessOptions bad_folder = test_child({"cwd"});
  bad_folder.working_folder = temp.path() / "missing";
  struct Row {
    ProcessOptions options;
    const char* message;  // the code; the wording differs between Windows versions
  };
  // A full path and a bare name that cannot be found both end in code 2, file not found. In the
  // last row the program exists but its working folder does not, which gives 267, an invalid
  // directory name.
  const Row rows[] = {
      {ProcessOptions{.program = temp.path() / "missing.exe"}, " (os error 2)"},
      {ProcessOptions{.program = "lk-no-such-program-anywhere"}, " (os error 2)"},
      {bad_folder, " (os error 267)"},
  };
  for (const Row& row : rows) {
    const Result<ProcessOutcome> outcome = run_process(row.options);
    ASSERT_FALSE(outcome) << row.options.program;
    EXPECT_THAT(outcome.error().message(), ::testing::EndsWith(row.message)) << row.options.program;
  }
}

TEST(ProcessTest, FindsABareProgramNameInPath) {
  // The name has neither a folder nor the .exe ending, so the start has to supply both.
  ProcessOptions options{.program = "platform_test_child", .arguments = {"exit", "7"}};
  options.environment = {{"PATH", lk::testing::test_child_path().parent_path().string()}};
  const Result<ProcessOutcome> outcome = run_process(options);
  ASSERT_TRUE(outcome) << outcome.error().message();
  EXPECT_EQ(outcome->exit_code, 7);
}

TEST(ProcessTest, ReportsExitCodesAndAKill) {
  for (int code : {0, 3, 255}) {
    const Result<ProcessOutcome> outcome = run_process(test_child({"exit", std::to_string(code)}));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->exit_code, code);
  }
  // This helper does not end by itself, so the child is sure to be alive when it is looked at and
  // then killed.
  Result<ChildProcess> child = ChildProcess::start(test_child({"hang"}));
  ASSERT_TRUE(child);
  EXPECT_TRUE(is_process_alive(child->id()));
  ASSERT_TRUE(child->kill());
  const Result<ProcessOutcome> outcome = child->wait();
  ASSERT_TRUE(outcome);
  // A killed child has no exit code at all; the kill shows up as signal 9 instead.
  EXPECT_EQ(outcome->exit_code, std::nullopt);
  EXPECT_EQ(outcome->terminating_signal, 9);
  EXPECT_FALSE(is_process_alive(child->id()));
}

TEST(ProcessTest, InputIsWrittenWhileOutputIsRead) {
  ProcessOptions options = test_child({"cat"});
  // These 3 MiB are far more than a pipe holds. If the input were written in full before reading
  // began, the helper would block on its full output, stop reading, and both sides would wait
  // forever.
  options.input = std::string(3 << 20, 'i');
  const Result<ProcessOutcome> outcome = run_process(options);
  ASSERT_TRUE(outcome) << outcome.error().message();
  EXPECT_EQ(outcome->standard_output.size(), options.input->size());
  EXPECT_FALSE(outcome->input_error);
}

TEST(ProcessTest, BothStreamsAreReadAtOnceAndCutAtTheLimit) {
  // The helper writes 4 MiB to each stream. Reading one stream to its end before the other would
  // leave the helper stuck on the full second pipe.
  ProcessOptions options = test_child({"flood", std::to_string(4 << 20)});
  Result<ProcessOutcome> outcome = run_process(options);
  ASSERT_TRUE(outcome) << outcome.error().message();
  EXPECT_EQ(outcome->standard_output.size(), 4U << 20);
  EXPECT_EQ(outcome->standard_error.size(), 4U << 20);
  EXPECT_FALSE(outcome->output_truncated);

  // The limit cuts what is kept, not the child's run: the rest must still be drained, or the child
  // could not finish with exit code 0.
  options.output_limit = 1000;
  outcome = run_process(options);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->standard_output.size(), 1000U);
  EXPECT_TRUE(outcome->output_truncated);
  EXPECT_EQ(outcome->exit_code, 0);
}

// The deadline is read from a clock that stands still until the child has
// started its own, so a slow start on a busy machine cannot let it pass first.
TEST(ProcessTest, ADeadlineEndsTheChildAndWhatItStarted) {
  const test::TempDir temp;
  const std::filesystem::path report = temp.path() / "grandchild.txt";
  Result<ChildProcess> child = ChildProcess::start(test_child({"spawn-hang", text::path_to_utf8(report)}));
  ASSERT_TRUE(child) << child.error().message();
  test::ManualClock clock;
  std::optional<Result<ProcessOutcome>> outcome;
  std::thread waiter(
      [&] { outcome = child->wait({.timeout = 1500ms, .poll_interval = 10ms, .clock = &clock}); });
  std::string written;
  for (const auto give_up = std::chrono::steady_clock::now() + 2min;
       (written = read_file(report).value_or("")).find('\n') == std::string::npos &&
       std::chrono::steady_clock::now() < give_up;)
    std::this_thread::sleep_for(10ms);
  clock.advance(2s);
  waiter.join();
  ASSERT_TRUE(*outcome) << outcome->error().message();
  EXPECT_TRUE((*outcome)->timed_out);
  ASSERT_NE(written.find('\n'), std::string::npos) << "the child started nothing";
  const std::uint32_t grandchild = static_cast<std::uint32_t>(std::stoul(written));
  for (int wait = 0; wait < 100 && is_process_alive(grandchild); ++wait)
    std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(is_process_alive(grandchild));
}

// Killed at the deadline with input it never took: a timeout, not a broken
// pipe (the input is more than the pipe holds, so a write is still waiting).
TEST(ProcessTest, AChildThatNeitherReadsNorEndsTimesOut) {
  ProcessOptions options = test_child({"hang"});
  options.input = std::string(2 * 1024 * 1024, 'i');
  const Result<ProcessOutcome> outcome = run_process(options, {.timeout = 500ms});
  ASSERT_TRUE(outcome) << outcome.error().message();
  EXPECT_TRUE(outcome->timed_out);
  EXPECT_FALSE(outcome->input_error) << outcome->input_error->message();
}

TEST(ProcessTest, ADroppedChildIsEnded) {
  // Kept outside the block, because the child object is gone by the time the id is checked.
  std::uint32_t id = 0;
  {
    Result<ChildProcess> child = ChildProcess::start(test_child({"hang"}));
    ASSERT_TRUE(child);
    id = child->id();
  }
  // There is no polling here: the process must already have ended when the destructor returns.
  EXPECT_FALSE(is_process_alive(id));
}

TEST(ProcessTest, ADetachedChildRunsOnItsOwn) {
  lk::test::TempDir temp;
  const fs::path marker = temp.path() / "started by a detached child";
  const Result<std::uint32_t> id = start_detached(test_child({"write", marker.string(), "done"}));
  ASSERT_TRUE(id) << id.error().message();
  for (int wait = 0; wait < 250 && !fs::exists(marker); ++wait)
    std::this_thread::sleep_for(20ms);
  // The file can exist before its content is complete, so the test also waits for the child to
  // exit before reading it.
  for (int wait = 0; wait < 250 && is_process_alive(*id); ++wait)
    std::this_thread::sleep_for(20ms);
  std::ifstream file(marker, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  EXPECT_EQ(content.str(), "done");
}

TEST(ProcessTest, ThisProcessIsAlive) {
  EXPECT_TRUE(is_process_alive(current_process_id()));
  // Id 0 does not belong to an ordinary process and counts as not alive.
  EXPECT_FALSE(is_process_alive(0));
}

}  // namespace
}  // namespace lk::platform
