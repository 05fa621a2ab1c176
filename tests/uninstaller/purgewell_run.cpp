/*
 * Starts the uninstaller as a child process and gathers what a test can observe: exit codes,
 * standard error and the logged boxes. The answers go into a file in the home before the start,
 * and the box log is read back from the same folder after both the started program and any copy it
 * left behind have ended. The copy can be waited for only if adopt_orphaned_descendants was called
 * earlier in this process.
 */
#include "purgewell_run.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "json/reader.h"
#include "platform/process.h"
#include "platform/windows_command_line.h"

namespace lk::test {
namespace {

namespace fs = std::filesystem;

// Limits the started program and the adopted copy separately, so one run can take up to twice this
// long.
constexpr std::chrono::seconds kRunLimit{60};

// The exit code of an adopted child once it ends; none when no child is
// left to wait for.
std::optional<int> wait_for_adopted_child() {
  // Takes whichever child ends first, so a test must have no other child running when it calls
  // this. A child ended by a signal gives 128 plus the signal's number: SIGKILL, 9, becomes 137.
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    const pid_t pid = ::waitpid(-1, &status, WNOHANG);
    if (pid < 0) return std::nullopt;  // no children at all
    if (pid > 0) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // polling the child's end
  }
  ADD_FAILURE() << "the temporary copy did not end";
  return std::nullopt;
}

}  // namespace

// The setting belongs to the whole process, so making it again for each test changes nothing.
void adopt_orphaned_descendants() {
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
}

PurgewellRun run_purgewell(const UninstallerHome& home, const fs::path& program,
                           const std::vector<std::string>& arguments, const std::vector<std::string>& answers,
                           const std::vector<platform::EnvironmentOverride>& environment,
                           bool speaks_on_standard_error) {
  // Clears the answers and the log of an earlier run in the same home; otherwise its boxes would
  // be counted again.
  fs::remove_all(home.boxes());
  std::string answer_lines;
  for (const std::string& answer : answers)
    answer_lines += answer + "\n";
  UninstallerHome::write(home.boxes() / "answers.txt", answer_lines);

  platform::ProcessOptions options{.program = program, .arguments = arguments};
  options.environment = home.child_environment();
  options.environment.insert(options.environment.end(), environment.begin(), environment.end());
  options.working_folder = home.root();
  PurgewellRun run;
  Result<platform::ProcessOutcome> outcome = platform::run_process(options, {.timeout = kRunLimit});
  EXPECT_TRUE(outcome) << outcome.error().chain();
  if (!outcome) return run;
  EXPECT_FALSE(outcome->timed_out);
  EXPECT_EQ(outcome->standard_output, "") << "the uninstaller prints nothing";
  if (!speaks_on_standard_error) {
    EXPECT_EQ(outcome->standard_error, "");
  }
  run.standard_error = outcome->standard_error;
  run.exit_code = outcome->exit_code.value_or(-1);
  // This has to follow run_process: the copy becomes this process's child only when the instance
  // that started it has ended.
  run.copy_exit_code = wait_for_adopted_child();

  std::istringstream lines(UninstallerHome::read(home.boxes() / "boxes.jsonl").value_or(""));
  // A line that is not JSON becomes a marker string, so the comparison in the test fails and shows
  // it. A missing log gives no lines and so no boxes.
  for (std::string line; std::getline(lines, line);)
    run.boxes.push_back(json::parse(line).value_or(json::Value("<not json>")));
  return run;
}

std::pair<fs::path, std::vector<std::string>> split_command(const std::string& command) {
  // Without an opening quote the whole command is taken as the program. For "/g/uninstall" /S, the
  // closing quote is at index 13, so the program is the 12 characters after the first quote and
  // the rest splits into the one argument /S.
  if (command.empty() || command.front() != '"') return {command, {}};
  const std::size_t end = command.find('"', 1);
  return {command.substr(1, end - 1), platform::split_windows_arguments(command.substr(end + 1))};
}

json::Value box(std::string_view title, std::string_view text, std::string_view buttons,
                std::string_view icon) {
  json::Value line = json::Value::Object{};
  line["title"] = title;
  line["text"] = text;
  line["buttons"] = buttons;
  line["icon"] = icon;
  return line;
}

std::vector<fs::path> temp_copy_folders(const UninstallerHome& home) {
  std::vector<fs::path> folders;
  for (const fs::directory_entry& entry : fs::directory_iterator(home.temp())) {
    if (entry.path().filename().string().starts_with("lklauncher-purgewell")) folders.push_back(entry.path());
  }
  return folders;
}

}  // namespace lk::test
