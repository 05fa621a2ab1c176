/*
 * Runs real child processes and checks how they are started, fed, read, timed out and reaped. Most
 * tests start a helper program whose first argument picks what it does, and compare its output or
 * exit code with what was asked for. run_process() covers start and wait in one call; tests that
 * need the child's id or want to kill it use ChildProcess directly, and start_detached() is for
 * children that nobody waits for. Several tests ask waitpid() whether a child is left, so each
 * test has to reap its own children.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "scoped_environment.h"
#include "support/manual_clock.h"
#include "temp_folder.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The first argument is the helper's mode, such as "args", "cat" or "hang"; the others belong to
// that mode.
ProcessOptions helper(std::vector<std::string> arguments) {
  return ProcessOptions{.program = LK_TEST_CHILD, .arguments = std::move(arguments)};
}

// Each part must end with a NUL, and bytes after the last one are dropped. This keeps empty
// arguments countable: three NULs give three empty parts, while no bytes give an empty list.
std::vector<std::string> split_at_nul(const std::string& bytes) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
    parts.push_back(bytes.substr(start, end - start));
  }
  return parts;
}

struct ReportedIds {
  pid_t pid = 0, parent = 0, session = 0;
  std::string folder, mode;
};

// Fields are split at white space, so a folder with a space in its path would spill into the mode.
// The mode stays empty when the report has none.
ReportedIds parse_report(const std::string& text) {
  ReportedIds ids;
  std::istringstream(text) >> ids.pid >> ids.parent >> ids.session >> ids.folder >> ids.mode;
  return ids;
}

class ArgumentTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ArgumentTest, ReachTheChildVerbatim) {
  // The mode word goes in front and is not part of the helper's answer, which is why the output is
  // compared with the parameter alone.
  std::vector<std::string> arguments = {"args"};
  arguments.insert(arguments.end(), GetParam().begin(), GetParam().end());
  const Result<ProcessOutcome> outcome = run_process(helper(arguments));
  ASSERT_TRUE(outcome) << outcome.error().message();
  EXPECT_EQ(outcome->exit_code, 0);
  EXPECT_EQ(split_at_nul(outcome->standard_output), GetParam());
}

// Spaces, quotes, backslashes and shell characters would all be altered if the arguments were
// joined into one line or handed to a shell on the way.
INSTANTIATE_TEST_SUITE_P(Cases, ArgumentTest,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"", "", ""},
                                           std::vector<std::string>{"two words", "\ttab", " lead", "trail "},
                                           std::vector<std::string>{"\"quoted\"", "a\\\"b", "back\\slash\\"},
                                           std::vector<std::string>{"; rm -rf /", "$HOME", "`id`", "*",
                                                                    "a|b"},
                                           std::vector<std::string>{"\xED\x95\x9C", "line\nbreak"}),
                         [](const auto& param_info) { return "list" + std::to_string(param_info.index); });

TEST(ProcessTest, RefusesAnArgumentWithANulByte) {
  // The length of 3 keeps the NUL inside the string. Arguments reach a program as C strings, so
  // this one would silently arrive as "a"; it is refused with EINVAL instead.
  const Result<ProcessOutcome> outcome = run_process(helper({"args", std::string("a\0b", 3)}));
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().message(), "Invalid argument (os error 22)");
}

TEST(ProcessTest, EnvironmentOverridesAddReplaceAndRemove) {
  lk::testing::ScopedEnvironment environment;
  environment.set("LK_KEPT", "kept");
  environment.set("LK_REPLACED", "old");
  environment.set("LK_REMOVED", "gone soon");
  // Makes sure the variable is unset at the start, whatever environment the tests run in.
  environment.set("LK_ADDED", std::nullopt);
  ProcessOptions options = helper({"env", "LK_KEPT", "LK_REPLACED", "LK_REMOVED", "LK_ADDED"});
  // An override without a value removes the variable, while an empty string sets it to nothing:
  // the output shows "LK_REMOVED unset" but "LK_ADDED=".
  options.environment = {{"LK_REPLACED", "new value"}, {"LK_REMOVED", std::nullopt}, {"LK_ADDED", ""}};

  const Result<ProcessOutcome> outcome = run_process(options);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->standard_output, "LK_KEPT=kept\nLK_REPLACED=new value\nLK_REMOVED unset\nLK_ADDED=\n");
}

TEST(ProcessTest, RunsInTheGivenWorkingFolder) {
  lk::testing::TempFolder temp;
  fs::create_directory(temp.path() / "game folder");
  ProcessOptions options = helper({"cwd"});
  options.working_folder = temp.path() / "game folder";
  const Result<ProcessOutcome> outcome = run_process(options);
  ASSERT_TRUE(outcome);
  // Compared in canonical form, because the temporary folder may itself be reached through a
  // symbolic link.
  EXPECT_EQ(outcome->standard_output, fs::canonical(temp.path() / "game folder").string());
}

TEST(ProcessTest, ARelativeProgramPathIsTakenFromOurFolderNotTheChilds) {
  lk::testing::TempFolder temp;
  // The leading "./" keeps a slash in the path, so it is not looked up in PATH. If the child
  // changed its folder before the path was resolved, the program would be searched for under the
  // temporary folder and not found.
  const fs::path relative = fs::path(".") / fs::relative(LK_TEST_CHILD, fs::current_path());
  ProcessOptions options{.program = relative, .arguments = {"cwd"}, .working_folder = temp.path()};
  const Result<ProcessOutcome> outcome = run_process(options);
  ASSERT_TRUE(outcome) << outcome.error().message();
  EXPECT_EQ(outcome->standard_output, fs::canonical(temp.path()).string());
}

TEST(ProcessTest, StartFailuresGiveTheSystemText) {
  lk::testing::TempFolder temp;
  std::ofstream(temp.path() / "not-executable") << "#!/bin/sh\n";
  struct Row {
    ProcessOptions options;
    const char* message;
  };
  ProcessOptions bad_folder = helper({"cwd"});
  bad_folder.working_folder = temp.path() / "missing";
  // All of these must fail the start itself rather than appear as a child with an odd exit code.
  // In the last row the program is fine and only its working folder is missing.
  const Row rows[] = {
      {ProcessOptions{.program = temp.path() / "missing"}, "No such file or directory (os error 2)"},
      {ProcessOptions{.program = "lk-no-such-program-anywhere"}, "No such file or directory (os error 2)"},
      {ProcessOptions{.program = temp.path() / "not-executable"}, "Permission denied (os error 13)"},
      {bad_folder, "No such file or directory (os error 2)"},
  };
  for (const Row& row : rows) {
    const Result<ProcessOutcome> outcome = run_process(row.options);
    ASSERT_FALSE(outcome) << row.options.program;
    EXPECT_EQ(outcome.error().message(), row.message) << row.options.program;
  }
}

TEST(ProcessTest, FindsABareProgramNameInPath) {
  // The "sh" after the script becomes $0, and printf repeats its format for each remaining
  // argument. $PATH comes back as written, so nothing expanded it on the way.
  const Result<ProcessOutcome> outcome =
      run_process({.program = "sh", .arguments = {"-c", "printf '%s|' \"$@\"", "sh", "a b", "$PATH"}});
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->standard_output, "a b|$PATH|");
}

TEST(ProcessTest, ReportsExitCodesAndSignals) {
  for (int code : {0, 3, 255}) {
    const Result<ProcessOutcome> outcome = run_process(helper({"exit", std::to_string(code)}));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->exit_code, code);
    EXPECT_EQ(outcome->terminating_signal, 0);
  }
  Result<ChildProcess> child = ChildProcess::start(helper({"hang"}));
  ASSERT_TRUE(child);
  ASSERT_TRUE(child->kill());
  const Result<ProcessOutcome> outcome = child->wait();
  ASSERT_TRUE(outcome);
  // A child ended by a signal has no exit code, and a kill() by the caller does not count as a
  // timeout.
  EXPECT_EQ(outcome->exit_code, std::nullopt);
  EXPECT_EQ(outcome->terminating_signal, SIGKILL);
  EXPECT_FALSE(outcome->timed_out);
}

TEST(ProcessTest, LargeOutputOnBothStreamsDoesNotDeadlock) {
  // Far more than a pipe holds. A parent that read one stream to its end before turning to the
  // other would leave the child blocked on the second, and both would wait forever.
  const std::size_t size = 8 * 1024 * 1024;
  const Result<ProcessOutcome> outcome = run_process(helper({"flood", std::to_string(size)}));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->exit_code, 0);
  EXPECT_EQ(outcome->standard_output.size(), size);
  EXPECT_EQ(outcome->standard_error.size(), size);
  EXPECT_FALSE(outcome->output_truncated);
}

TEST(ProcessTest, OutputPastTheLimitIsDroppedWhileTheChildRunsOn) {
  ProcessOptions options = helper({"flood", std::to_string(1024 * 1024)});
  options.output_limit = 1000;
  const Result<ProcessOutcome> outcome = run_process(options);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->exit_code, 0);
  // The limit applies to each stream by itself. Exit code 0 shows that the pipes were still
  // drained past it; otherwise the child would have blocked on a full pipe or died writing to a
  // closed one.
  EXPECT_EQ(outcome->standard_output.size(), 1000U);
  EXPECT_EQ(outcome->standard_error.size(), 1000U);
  EXPECT_TRUE(outcome->output_truncated);
}

TEST(ProcessTest, InputIsWrittenWhileOutputIsRead) {
  std::string input;
  // Numbered lines make a lost, repeated or swapped piece visible. At 4 MiB, writing all the input
  // before reading would fill the pipes in both directions and stop both sides.
  for (int line = 0; input.size() < 4 * 1024 * 1024; ++line)
    input += "line " + std::to_string(line) + "\n";
  ProcessOptions options = helper({"cat"});
  options.input = input;
  const Result<ProcessOutcome> outcome = run_process(options);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->exit_code, 0);
  EXPECT_EQ(outcome->standard_output, input);
}

TEST(ProcessTest, AChildThatIgnoresItsInputDoesNotHurtTheParent) {
  ProcessOptions options = helper({"exit", "0"});
  // The child ends without reading, so most of this cannot be written. Writing to a pipe without a
  // reader raises SIGPIPE, which by default would end the test program.
  options.input = std::string(16 * 1024 * 1024, 'x');
  const Result<ProcessOutcome> outcome = run_process(options);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->exit_code, 0);
}

TEST(ProcessTest, WithoutInputTheChildReadsAnEmptyStream) {
  // "cat" ends only at the end of its input. With the parent's own input passed on, it could wait
  // for a terminal.
  const Result<ProcessOutcome> outcome = run_process(helper({"cat"}));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->standard_output, "");
}

TEST(ProcessTest, TheWaitEndsWithTheChildEvenWhenWhatItLeftHoldsThePipes) {
  struct Row {
    const char* script;
  };
  // The first leaves a silent process behind, the second one that writes
  // without end; both keep the output pipes open after the child exits.
  for (const Row& row : {Row{"sleep 30 & echo $! >&2; exit 7"}, Row{"yes & echo $! >&2; exit 7"}}) {
    // The shell prints the id of its background process on standard error and exits with 7.
    // Waiting for the end of the output would take 30 seconds for the first script and forever for
    // the second.
    const Result<ProcessOutcome> outcome =
        run_process({.program = "/bin/sh", .arguments = {"-c", row.script}});
    ASSERT_TRUE(outcome) << row.script;
    EXPECT_EQ(outcome->exit_code, 7) << row.script;
    const pid_t left_behind = std::atoi(outcome->standard_error.c_str());
    // Needed before the kill: an id of 0 would signal the test's own process group, and -1 nearly
    // every process the user has.
    ASSERT_GT(left_behind, 0) << outcome->standard_error;
    ::kill(left_behind, SIGKILL);
  }
}

TEST(ProcessTest, TimeoutKillsAndReapsTheChild) {
  Result<ChildProcess> child = ChildProcess::start(helper({"hang"}));
  ASSERT_TRUE(child);
  const std::uint32_t id = child->id();
  const Result<ProcessOutcome> outcome = child->wait({.timeout = 100ms, .poll_interval = 10ms});
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(outcome->timed_out);
  EXPECT_EQ(outcome->terminating_signal, SIGKILL);
  EXPECT_FALSE(is_process_alive(id));
  errno = 0;
  // ECHILD means the child was already reaped by wait(). Had it only been killed, waitpid() would
  // find it and return its id, or 0 while it was still ending.
  EXPECT_EQ(::waitpid(static_cast<pid_t>(id), nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(ProcessTest, TheDeadlineIsReadFromTheGivenClock) {
  test::ManualClock clock;
  Result<ChildProcess> child = ChildProcess::start(helper({"hang"}));
  ASSERT_TRUE(child);
  std::atomic<bool> done{false};
  // Time moves only through this thread, a minute per step, until the wait
  // has seen the hour pass.
  std::thread mover([&] {
    while (!done.load()) {
      clock.advance(std::chrono::minutes(1));
      std::this_thread::yield();
    }
  });
  // By real time this timeout would take an hour. On the manual clock it passes after about 60
  // steps, so a wait that read the system clock would hang here.
  const Result<ProcessOutcome> outcome =
      child->wait({.timeout = std::chrono::hours(1), .poll_interval = 1ms, .clock = &clock});
  // The mover stops only on this flag, so it is set before the join. The assertions come after the
  // join because a failed ASSERT returns at once, and destroying a thread that is still joinable
  // ends the program.
  done = true;
  mover.join();
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(outcome->timed_out);
  EXPECT_GE(clock.steady_now().time_since_epoch(), std::chrono::hours(1));
}

TEST(ProcessTest, OnlyTheStandardStreamsReachTheChild) {
  const int leaked = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  ASSERT_GE(leaked, 3);
  const Result<ProcessOutcome> outcome = run_process(helper({"fd-open", std::to_string(leaked)}));
  ::close(leaked);
  ASSERT_TRUE(outcome);
  // The helper is asked whether that descriptor is open, and 1 is its no. The parent's copy lacks
  // O_CLOEXEC, so it would pass through exec unless the start closes it.
  EXPECT_EQ(outcome->exit_code, 1);
}

TEST(ProcessTest, CreationFlagsMapToANewSession) {
  struct Row {
    std::uint32_t flags;
    bool own_session;
  };
  // kCreateNoWindow alone leaves the child in the test's session; the process group flag, alone or
  // with kDetachedProcess, gives it one of its own.
  for (const Row& row : {Row{0, false}, Row{kCreateNoWindow, false}, Row{kCreateNewProcessGroup, true},
                         Row{kDetachedProcess | kCreateNewProcessGroup, true}}) {
    ProcessOptions options = helper({"report", "-"});
    options.creation_flags = row.flags;
    const Result<ProcessOutcome> outcome = run_process(options);
    ASSERT_TRUE(outcome);
    const ReportedIds ids = parse_report(outcome->standard_output);
    // A process that leads its session has a session id equal to its own id. The second check adds
    // that a child without a new session shares the test's.
    EXPECT_EQ(ids.session == ids.pid, row.own_session) << row.flags;
    EXPECT_EQ(ids.session == ::getsid(0), !row.own_session) << row.flags;
  }
}

TEST(ProcessTest, DetachedChildRunsInItsOwnSessionAndLeavesNoChildBehind) {
  lk::testing::TempFolder temp;
  const fs::path fifo = temp.path() / "report";
  // start_detached() gives back only an id and no output, so the child reports through a named
  // pipe.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  ProcessOptions options = helper({"report", fifo.string()});
  options.working_folder = temp.path();
  options.environment = {{"MODE", "review"}};
  const Result<std::uint32_t> id = start_detached(options);
  ASSERT_TRUE(id) << id.error().message();
  std::string report;
  std::getline(std::ifstream(fifo), report);  // blocks until the child writes

  const ReportedIds ids = parse_report(report);
  // The id returned must be that of the program itself, not of a process in between that started
  // it.
  EXPECT_EQ(static_cast<std::uint32_t>(ids.pid), *id);
  EXPECT_NE(ids.session, ::getsid(0));
  EXPECT_NE(ids.parent, ::getpid());
  EXPECT_EQ(ids.folder, fs::canonical(temp.path()).string());
  EXPECT_EQ(ids.mode, "review");
  errno = 0;
  // With -1, waitpid() asks about any child. ECHILD therefore also rules out a zombie left by a
  // process in between, provided earlier tests reaped theirs.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(ProcessTest, DetachedStartReportsAMissingProgram) {
  const Result<std::uint32_t> id = start_detached({.program = "/nonexistent/program"});
  ASSERT_FALSE(id);
  // A failed exec has to find its way back to the caller even though the new process is not the
  // caller's child.
  EXPECT_EQ(id.error().message(), "No such file or directory (os error 2)");
}

TEST(ProcessAliveTest, EndedChildrenAreNotAliveEvenBeforeTheyAreReaped) {
  EXPECT_TRUE(is_process_alive(current_process_id()));
  // No process has the id 0. A plain kill(0, 0) would succeed, since it addresses the caller's own
  // process group.
  EXPECT_FALSE(is_process_alive(0));

  Result<ChildProcess> child = ChildProcess::start(helper({"exit", "0"}));
  ASSERT_TRUE(child);
  siginfo_t info{};
  // Waits for the end without reaping, which leaves a zombie.
  ASSERT_EQ(::waitid(P_PID, child->id(), &info, WEXITED | WNOWAIT), 0);
  EXPECT_FALSE(is_process_alive(child->id()));
  // The zombie was left in place above, so the handle can still collect it.
  ASSERT_TRUE(child->wait());
  EXPECT_FALSE(is_process_alive(child->id()));
}

TEST(ProcessAliveTest, AChildReplacedByAssignmentIsKilledAndReaped) {
  Result<ChildProcess> first = ChildProcess::start(helper({"hang"}));
  Result<ChildProcess> second = ChildProcess::start(helper({"exit", "0"}));
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  // Noted before the assignment, after which first->id() is the second child's.
  const std::uint32_t replaced = first->id();
  *first = std::move(*second);
  EXPECT_FALSE(is_process_alive(replaced));
  errno = 0;
  EXPECT_EQ(::waitpid(static_cast<pid_t>(replaced), nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  // The assignment moved the second child along whole, so it can still be waited for through its
  // new handle.
  EXPECT_TRUE(first->wait());
}

TEST(ProcessAliveTest, ADroppedChildIsKilledAndReaped) {
  // Lives outside the block, so the id can be checked once the handle has been destroyed at its
  // end.
  std::uint32_t id = 0;
  {
    Result<ChildProcess> child = ChildProcess::start(helper({"hang"}));
    ASSERT_TRUE(child);
    id = child->id();
    EXPECT_TRUE(is_process_alive(id));
  }
  EXPECT_FALSE(is_process_alive(id));
}

}  // namespace
}  // namespace lk::platform
