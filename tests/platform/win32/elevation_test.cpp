// The elevated start through the real ShellExecuteExW ("runas", which wine
// runs without asking), as selfrenew relaunches itself: the program is a
// copy of the command recorder (the test prefix's powershell.exe, see
// tests/support/win32/command_record.h) in a folder whose name needs
// quoting, and every argument must reach it as it was given.
#include "platform/elevation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/message_box/powershell_command.h"
#include "platform/win32/system_folder.h"
#include "platform/win32/wide_text.h"
#include "platform/windows_command_line.h"
#include "support/temp_dir.h"
#include "support/win32/command_record.h"
#include "text/path_text.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;

struct ElevatedCase {
  std::string name;
  std::vector<std::string> arguments;
};

class ElevatedArguments : public ::testing::TestWithParam<ElevatedCase> {};

TEST_P(ElevatedArguments, ReachTheProgramUnchanged) {
  const test::TempDir temp;
  const fs::path folder = temp.path() / fs::path(u8"Emberwake \u00e9\u6f22");
  fs::create_directories(folder);
  const fs::path program = folder / "selfrenew.exe";
  fs::copy_file(win32::system_folder().value() / fs::path(kPowerShellBelowSystemFolder), program);
  const fs::path record = temp.path() / "run.json";
  ASSERT_TRUE(set_environment(test::kCommandRecordFileVariable, text::path_to_utf8(record)));

  const std::string parameters = join_windows_command_line(GetParam().arguments);
  EXPECT_GT(run_elevated(program, parameters), 32);
  const Result<test::CommandRecord> run = test::wait_for_command_record(record, std::chrono::seconds(10));
  ASSERT_TRUE(unset_environment(test::kCommandRecordFileVariable));
  ASSERT_TRUE(run) << run.error().message();
  EXPECT_EQ(run->arguments, GetParam().arguments);
  EXPECT_EQ(run->program, text::path_to_utf8(program));
  EXPECT_TRUE(run->command_line.ends_with(parameters)) << run->command_line;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ElevatedArguments,
    ::testing::Values(
        ElevatedCase{"None", {}},
        ElevatedCase{"Selfrenew",
                     {"--elevated", "--payload", "C:\\Program Files\\Emberwake\\", "--pid", "4242"}},
        ElevatedCase{"Quotes", {"two words", "\"quoted\"", "say \"hi\" twice", "'single'", ""}},
        ElevatedCase{"BackslashesBeforeQuotes",
                     {"a\\\"b", "a\\\\\"b", "ends in \\", "ends in \\\\", "\\\\server\\share"}},
        ElevatedCase{"ShellCharacters", {"%PATH%", "$(Get-Date)", "`tick", "& | < > ^", "\ttab"}},
        ElevatedCase{"NonAscii",
                     {"\xC3\xA9t\xC3\xA9", "\xE6\xBC\xA2\xE5\xAD\x97", "\xF0\x9F\x98\x80",
                      "C:\\\xED\x95\x9C \xEA\xB8\x80"}}),
    [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace lk::platform
