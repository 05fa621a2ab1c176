// The Windows box through a real CreateProcessW: what reaches powershell.exe
// (the test prefix's command recorder, see recorded_box.h), and how its exit
// code answers the box.
#include "platform/message_box/message_box.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/message_box/powershell_command.h"
#include "platform/message_box/scripted_box_folder.h"
#include "platform/system_tools.h"
#include "platform/win32/system_folder.h"
#include "platform/win32/wide_text.h"
#include "recorded_box.h"
#include "text/path_text.h"

namespace lk::platform {
namespace {

using testing::show_recorded_box;

// Gives UTF-8 text because the recorded program path and command line are compared with it as
// plain strings.
std::string powershell_path_text() {
  return text::path_to_utf8(win32::system_folder().value() /
                            std::filesystem::path(kPowerShellBelowSystemFolder));
}

// The name becomes the end of the test's own name, so googletest needs it unique, not empty and
// made of ASCII letters, digits or underscores. That is why the rows say "NonAscii" rather than
// showing their characters.
struct ScriptCase {
  std::string name;
  std::string script;
};

class PowerShellScript : public ::testing::TestWithParam<ScriptCase> {};

// The script reaches powershell byte for byte, on a command line that holds
// only the program's path, the switches and base64.
TEST_P(PowerShellScript, ArrivesWhole) {
  // No exit code is given, so the recorder ends with 0. The title and text are set, but the exact
  // comparisons of the arguments and the command line below would fail if either of them were
  // passed along.
  const testing::RecordedBox box = show_recorded_box({.title = "LKLauncher",
                                                      .text = "not passed on Windows",
                                                      .buttons = MessageBoxButtons::ok,
                                                      .powershell_script = GetParam().script});
  EXPECT_EQ(box.answer, MessageBoxAnswer::ok);
  ASSERT_TRUE(box.run) << "powershell did not run";
  EXPECT_EQ(box.run->script, GetParam().script);
  // Five arguments: the four fixed switches, then the encoded script at index 4, which the command
  // line check below picks out.
  const std::vector<std::string> arguments = powershell_arguments(GetParam().script);
  EXPECT_EQ(box.run->arguments, arguments);
  EXPECT_EQ(box.run->program, powershell_path_text());
  // The program path is always in quotes. The base64 alphabet has neither spaces nor quotes, so
  // the script stands bare, except when it is empty: then it must be written as "" or the argument
  // would vanish from the command line and -EncodedCommand would have no value.
  EXPECT_EQ(box.run->command_line, "\"" + powershell_path_text() +
                                       "\" -NoProfile -ExecutionPolicy Bypass -EncodedCommand " +
                                       (arguments[4].empty() ? "\"\"" : arguments[4]));
}

// Each row holds text that quoting or expansion on the way could change if it travelled unencoded.
// The long row is 8000 characters, so 16000 bytes of UTF-16 and 21336 characters of base64: past
// the 8191 that cmd.exe accepts, yet within the 32767 that CreateProcessW does.
INSTANTIATE_TEST_SUITE_P(
    Texts, PowerShellScript,
    ::testing::Values(
        ScriptCase{"Quotes", "[System.Windows.MessageBox]::Show('It''s \"gone\"', \"say \"\"hi\"\"\")"},
        ScriptCase{"Expansions", "$t = \"$(Get-Date) `$HOME ${env:PATH} %PATH% %%\"; exit $LASTEXITCODE"},
        ScriptCase{"BackslashesBeforeQuotes", "\"C:\\Games\\\" \\\\\" \\\\\\\\\" ends in \\"},
        ScriptCase{"LinesAndHereStrings", "@'\nline 1\r\n'@\n\"@\n\t-Command exit 5\n"},
        ScriptCase{"CommandLineCharacters", "& | < > ^ ! ; , = ( ) [ ] { } # ~ * ?"},
        ScriptCase{"NonAscii",
                   "'\xC3\xA9t\xC3\xA9 \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80 \xE2\x80\x98\xE2\x80\x99'"},
        ScriptCase{"Empty", ""}, ScriptCase{"Long", std::string(8000, 'x')}),
    [](const auto& param_info) { return param_info.param.name; });

// One row of the table from PowerShell's exit code to the answer; the same code can mean different
// answers for different buttons.
struct ExitCase {
  MessageBoxButtons buttons;
  std::uint32_t exit_code;
  MessageBoxAnswer expected;
};

class PowerShellExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(PowerShellExit, AnswersTheBox) {
  // The script's text has no say in the exit code here, because the recorder only writes it down.
  // The code comes from the second argument.
  const testing::RecordedBox box =
      show_recorded_box({.title = "LKLauncher", .buttons = GetParam().buttons, .powershell_script = "exit"},
                        GetParam().exit_code);
  EXPECT_TRUE(box.run) << "powershell did not run";
  EXPECT_EQ(box.answer, GetParam().expected);
}

// With yes_no, 0 is the single code that means yes, so a crash or an odd code can never confirm
// anything. With ok there is nothing to decide, and a PowerShell that ran counts as a box that was
// shown. Code 259 is also what GetExitCodeProcess reports for a running process, so code that
// polled for it would wait forever here.
INSTANTIATE_TEST_SUITE_P(
    Codes, PowerShellExit,
    ::testing::Values(ExitCase{MessageBoxButtons::yes_no, 0, MessageBoxAnswer::yes},
                      ExitCase{MessageBoxButtons::yes_no, 1, MessageBoxAnswer::no},
                      ExitCase{MessageBoxButtons::yes_no, 2, MessageBoxAnswer::no},
                      // STILL_ACTIVE, and -1.
                      ExitCase{MessageBoxButtons::yes_no, 259, MessageBoxAnswer::no},
                      ExitCase{MessageBoxButtons::yes_no, 0xFFFFFFFF, MessageBoxAnswer::no},
                      ExitCase{MessageBoxButtons::ok, 0, MessageBoxAnswer::ok},
                      ExitCase{MessageBoxButtons::ok, 1, MessageBoxAnswer::ok},
                      // An access violation in PowerShell still showed what it could.
                      ExitCase{MessageBoxButtons::ok, 0xC0000005, MessageBoxAnswer::ok}));

// A box that could not be shown must differ from one answered no, so both kinds of buttons are
// tried. The missing record shows that nothing was started at all.
void expect_not_shown_without_powershell() {
  for (const MessageBoxButtons buttons : {MessageBoxButtons::ok, MessageBoxButtons::yes_no}) {
    const testing::RecordedBox box =
        show_recorded_box({.title = "LKLauncher", .buttons = buttons, .powershell_script = "exit"});
    EXPECT_EQ(box.answer, MessageBoxAnswer::not_shown);
    EXPECT_FALSE(box.run) << "powershell ran";
  }
}

// Missing for this process, and for a whole program through the variable.
TEST(PowerShellMissing, LeavesTheBoxNotShown) {
  // This switch holds for the whole process. It has to be back on before the variable is tried, or
  // the second half would pass because of the first.
  set_system_tool_startable_for_testing("powershell", false);
  expect_not_shown_without_powershell();
  set_system_tool_startable_for_testing("powershell", true);
  // The variable takes a list separated by commas. PowerShell stands second and in another case
  // than the "powershell" above, so both the splitting and the matching without regard to case are
  // covered.
  ASSERT_TRUE(set_environment(kUnstartableToolsVariableForTesting, "reg,PowerShell"));
  expect_not_shown_without_powershell();
  ASSERT_TRUE(unset_environment(kUnstartableToolsVariableForTesting));
  // With both switches undone, exit code 0 gives yes again, which shows that neither outlasts its
  // reset.
  EXPECT_EQ(show_recorded_box({.buttons = MessageBoxButtons::yes_no, .powershell_script = "exit"}).answer,
            MessageBoxAnswer::yes);
}

// Development builds answer from the script folder on Windows too, and then
// start no powershell.
TEST(ScriptedBoxesOnWindows, AnswerFromTheListAndLogTheBoxes) {
  const test::TempDir home;
  const test::ScriptedBoxFolder boxes(home.path() / "boxes");
  // Two answers for three boxes, so that the last box runs past the end of the list.
  boxes.set_answers({"yes", "ok"});
  const test::TempDir records;
  const std::filesystem::path record = records.path() / "powershell.json";
  // Set in this very process, since show_message_box() is called here and not in a child. The
  // record variable is set too, so a powershell started by mistake would leave a file to find.
  ASSERT_TRUE(set_environment(kMessageBoxScriptDirVariableForTesting, text::path_to_utf8(boxes.path())));
  ASSERT_TRUE(set_environment(test::kCommandRecordFileVariable, text::path_to_utf8(record)));
  // The script would exit with 1, which means no, so the yes can only come from the list.
  EXPECT_EQ(show_message_box({.title = "LKLauncher",
                              .text = "Remove Emberwake from:\nC:\\Games\\\xE6\xBC\xA2\n\nContinue?",
                              .buttons = MessageBoxButtons::yes_no,
                              .icon = MessageBoxIcon::question,
                              .powershell_script = "exit 1"}),
            MessageBoxAnswer::yes);
  EXPECT_EQ(show_message_box({.title = "Uninstall complete", .text = "Emberwake has been removed."}),
            MessageBoxAnswer::ok);
  // No answer is left for this box, yet it still appears in the log below.
  EXPECT_EQ(show_message_box({.title = "Past the list", .buttons = MessageBoxButtons::yes_no}),
            MessageBoxAnswer::not_shown);
  ASSERT_TRUE(unset_environment(kMessageBoxScriptDirVariableForTesting));
  ASSERT_TRUE(unset_environment(test::kCommandRecordFileVariable));
  // The log escapes line feeds and backslashes as JSON does but keeps non-ASCII text as raw UTF-8.
  // The first literal is split because \x escapes have no effect inside a raw string. The
  // request's PowerShell script is not logged.
  EXPECT_EQ(
      boxes.logged_boxes(),
      (std::vector<std::string>{
          R"({"title":"LKLauncher","text":"Remove Emberwake from:\nC:\\Games\\)"
          "\xE6\xBC\xA2"
          R"(\n\nContinue?","buttons":"yes_no","icon":"question"})",
          R"({"title":"Uninstall complete","text":"Emberwake has been removed.","buttons":"ok","icon":"none"})",
          R"({"title":"Past the list","text":"","buttons":"yes_no","icon":"none"})",
      }));
  EXPECT_FALSE(std::filesystem::exists(record)) << "powershell ran";
}

}  // namespace
}  // namespace lk::platform
