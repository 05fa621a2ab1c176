// The box as a real GTK dialog on the test's own virtual display: the test
// program shows it, xdotool finds it by its title and answers it from the
// keyboard, and a screenshot of the screen is kept for a look.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "box_program.h"
#include "platform/message_box/message_box.h"
#include "support/temp_dir.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;

Result<ProcessOutcome> run_tool(std::string program, std::vector<std::string> arguments) {
  return run_process({.program = std::move(program), .arguments = std::move(arguments)},
                     {.timeout = std::chrono::seconds(20)});
}

// The id of the visible window with exactly this title, once it is mapped.
std::string window_titled(const std::string& title) {
  const Result<ProcessOutcome> found =
      run_tool("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^" + title + "$"});
  if (!found || found->exit_code != 0) return {};
  return found->standard_output.substr(0, found->standard_output.find('\n'));
}

void save_screenshot(const std::string& name) {
  const fs::path folder = fs::path(LK_SOURCE_DIR) / "build/artifacts";
  fs::create_directories(folder);
  const Result<ProcessOutcome> shot =
      run_tool("import", {"-window", "root", (folder / (name + ".png")).string()});
  ASSERT_TRUE(shot) << shot.error().message();
  EXPECT_EQ(shot->exit_code, 0) << shot->standard_error;
}

struct DialogCase {
  testing::BoxArguments box;
  std::string keys;
  std::string expected_answer;
  std::string screenshot;  // none when empty
};

class GtkDialog : public ::testing::TestWithParam<DialogCase> {};

TEST_P(GtkDialog, ShowsTheBoxAndGivesTheAnswerOfTheKeys) {
  const DialogCase& dialog = GetParam();
  const test::TempDir home;
  Result<ChildProcess> child = ChildProcess::start(testing::box_program(
      dialog.box, home.path(), {{std::string(kMessageBoxScriptDirVariableForTesting), std::nullopt}}));
  ASSERT_TRUE(child) << child.error().message();

  const std::string window = window_titled(dialog.box.title);
  ASSERT_FALSE(window.empty()) << "no window titled " << dialog.box.title;
  const Result<ProcessOutcome> focused = run_tool("xdotool", {"windowfocus", "--sync", window});
  ASSERT_TRUE(focused && focused->exit_code == 0);
  if (!dialog.screenshot.empty()) save_screenshot(dialog.screenshot);
  const Result<ProcessOutcome> typed = run_tool("xdotool", {"key", "--clearmodifiers", dialog.keys});
  ASSERT_TRUE(typed && typed->exit_code == 0);

  const Result<ProcessOutcome> outcome = child->wait({.timeout = testing::kBoxProgramTimeout});
  ASSERT_TRUE(outcome) << outcome.error().message();
  EXPECT_EQ(outcome->exit_code, 0) << outcome->standard_error;
  EXPECT_EQ(outcome->standard_output, dialog.expected_answer + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, GtkDialog,
    ::testing::Values(
        // Return takes the first button, as on Windows.
        DialogCase{
            {"yes_no", "question", "LKLauncher", "Remove Emberwake from:\n/opt/games/Emberwake\n\nContinue?"},
            "Return",
            "yes",
            "message-box-question"},
        DialogCase{{"yes_no", "question", "Remove", "Continue?"}, "alt+n", "no", ""},
        DialogCase{{"ok", "error", "LKLauncher Updater", "It's gone: 'a.zip'\n'@ is no end here\n%s %n"},
                   "Return",
                   "ok",
                   "message-box-error"},
        DialogCase{{"ok", "none", "Uninstall complete", "Emberwake has been removed."},
                   "Return",
                   "ok",
                   "message-box-plain"},
        // Closed without an answer.
        DialogCase{{"yes_no", "none", "Closed", "Escape closes me"}, "Escape", "not_shown", ""}));

}  // namespace
}  // namespace lk::platform
